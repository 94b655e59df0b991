#pragma once

// LanguageDictionary: the program's Spanish texts and their translations in an interface language.

#include "platform/ScopedService.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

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
    bool Contains(const QString &spanish) const { return m_translations.contains(spanish); }
    // Whether the text is the translation of one of the dictionary's texts.
    bool IsTranslation(const QString &text) const { return m_translated.contains(text); }
    // The Spanish texts, in no particular order.
    QStringList Texts() const { return m_translations.keys(); }

private:
    QHash<QString, QString> m_translations;
    QSet<QString> m_translated;
};

// The program's dictionary: empty (the Spanish texts) until the main window loads one.
const LanguageDictionary &CurrentDictionary();
// Installs a dictionary (an empty one: the Spanish texts) and returns the one installed before.
LanguageDictionary SetCurrentDictionary(LanguageDictionary dictionary);
using ScopedDictionary = ScopedService<&SetCurrentDictionary>;
// CurrentDictionary().Translate(spanish). Every text the program shows from its own Spanish
// texts goes through here at the moment it is shown; a text put together from pieces translates
// each piece, so that file names, variable names and other texts of a study stay as they are.
QString Translate(const QString &spanish);

// Sees every text looked up by Translate; tests install one to list the texts a dictionary lacks.
using TranslationLookupObserver = std::function<void(const QString &spanish)>;
TranslationLookupObserver SetTranslationLookupObserver(TranslationLookupObserver observer);
using ScopedTranslationLookupObserver = ScopedService<&SetTranslationLookupObserver>;

} // namespace vexaldrin
