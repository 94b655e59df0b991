#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vexaldrin::test {

// A string literal of the program's code and where it stands ("app/FRPrinc.cpp:120").
struct SourceText
{
    QString text;
    QString where;
};

// What the program's sources under `root` (the folders app, app/entry, model, expr and platform)
// say about their interface texts, read from the code itself:
struct SourceTextScan
{
    // every literal passed straight to the dictionary, Translate(QStringLiteral("...")), with
    // its escapes read and adjacent literals joined;
    std::vector<SourceText> translated;
    // every literal with a letter given to a message box or an entry form's box directly,
    // without Translate: a text that would stay Spanish in every language.
    std::vector<SourceText> untranslatedInBoxes;
};
SourceTextScan ScanSourceTexts(const QString &root);

} // namespace vexaldrin::test
