#pragma once

// The desktop's file dialog service: Qt's open, save and folder dialogs.

#include "platform/FileDialogs.h"

// The open, save and folder dialogs of Qt.
class QtFileDialogs final : public vexaldrin::FileDialogService
{
public:
    QString OpenFileName(const vexaldrin::FileDialogRequest &request) override;
    QString SaveFileName(const vexaldrin::FileDialogRequest &request, int &chosenFilter) override;
    QString FolderName(const vexaldrin::FileDialogRequest &request) override;
};
