#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The interface languages installed with the program: InstallDir + "lang/<code>/vexaldrin.mld".

// The dictionary file of a language code.
QString DictionaryFileName(const QString &code);

// The language in use: the settings value "lang" of "Internes" when it is a language code
// naming a folder of InstallDir + "lang", else "es".
QString ReadLanguageCode();
// Stores the language for the next start; false when it cannot be stored.
bool WriteLanguageCode(const QString &code);

// "es" and every folder of InstallDir + "lang" that holds the dictionary file, sorted without
// regard to letter case when there is more than "es".
QStringList InstalledLanguageCodes();

// The name the language menu shows for a code ("español" for an unknown one).
QString LanguageName(const QString &code);

// Puts the current dictionary's translations into a window and everything in it: titles,
// captions, hints and menu items. Texts the dictionary does not know stay as they are.
void TranslateWidgetTree(QWidget *root);

// Makes the message texts go through the current dictionary each time they are used.
void InstallMessageTranslation();
