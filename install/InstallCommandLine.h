#pragma once

// The post-install program's command line as the outside installer passes it.

#include <QString>
#include <QStringList>

#include <optional>

namespace vexaldrin::install {

// What the outside installer passes to the post-install program: "Origen" <folder> "Destino"
// <folder> "Nombre" <text> "Empresa" <text>. The folders end with "/".
struct TInstallCommandLine
{
    QString SourceDir;
    QString DestDir;
    QString Name;
    QString Company;
};

// Reads the arguments (without the program's own name). Each keyword is a whole argument,
// spelt exactly, and the four come in this order; a value is every argument up to the next
// keyword, joined by blanks, so a folder passed in pieces comes back whole. Nothing when a
// keyword is missing or out of order.
std::optional<TInstallCommandLine> ParseInstallCommandLine(const QStringList &arguments);

// A folder value as the program uses it: one leading and one trailing blank removed, and a "/"
// added when it does not end with one (an empty value becomes "/").
QString InstallFolderValue(QString value);

} // namespace vexaldrin::install
