#pragma once

#include <QHash>
#include <QString>

namespace vexaldrin {

// An interface-language dictionary: the program's Spanish texts, "&" included, and their
// translations. The file is UTF-8 text, one entry a line, "spanish<TAB>translation", where
// "\n", "\r", "\t" and "\\" stand for a line feed, a carriage return, a tab and a backslash.
// Lines without a tab are skipped.
class LanguageDictionary
{
public:
    // Files larger than this are not read.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    // Replaces the entries with those of the file. False, leaving the dictionary empty, when the
    // file cannot be read or is too large.
    bool Load(const QString &fileName);
    bool IsEmpty() const { return m_translations.isEmpty(); }
    // The translation of the text, or the text itself when the dictionary has none.
    QString Translate(const QString &spanish) const;
    // A found translation; "" when there is none.
    QString Find(const QString &spanish) const { return m_translations.value(spanish); }

private:
    QHash<QString, QString> m_translations;
};

// The program's dictionary: empty (the Spanish texts) until the main window loads one.
const LanguageDictionary &CurrentDictionary();
void SetCurrentDictionary(const LanguageDictionary &dictionary);
// CurrentDictionary().Translate(spanish).
QString Translate(const QString &spanish);

} // namespace vexaldrin
