#pragma once

// The information memo: lines shown to the user in a form.

#include <QStringList>

// Shows the lines in the information memo form ("Información") and waits until the user closes
// it. Without a desktop face the lines go to stderr.
void ShowInformationMemo(const QStringList &lines);
