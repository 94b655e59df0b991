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

// Reads the command line (the arguments, without the program's own name), taken as one text:
// the four keywords, spelt exactly, in this order, each a word of its own; a value is the text
// between its keyword and the next one, blanks included, less the blank on each side that
// separates it from the keywords. Installers pass the whole line as one argument as well as word
// by word, and a folder with blanks comes back whole either way. A keyword that is an argument of
// its own is taken before the same word inside a longer argument, so a folder passed as one
// argument may hold a keyword's word. Nothing when a keyword is missing.
std::optional<TInstallCommandLine> ParseInstallCommandLine(const QStringList &arguments);

// A folder value as the program uses it: one leading and one trailing blank removed, and a "/"
// added when it does not end with one (an empty value becomes "/").
QString InstallFolderValue(QString value);

} // namespace vexaldrin::install
