#include "app/entry/FormSession.h"

TFormSession::~TFormSession() = default;
