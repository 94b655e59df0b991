// TFormSession: the interface's out-of-line destructor.

#include "app/entry/FormSession.h"

TFormSession::~TFormSession() = default;
