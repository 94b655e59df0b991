#pragma once

// The interface languages: which are installed, the one in use, and translating a window's texts
// through the current dictionary.

#include "platform/ScopedService.h"

#include <QString>
#include <QStringList>

class QObject;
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

// Puts the current dictionary's translations into a window just built and everything in it:
// titles, captions, hints, menu items, group titles, list and table headers, the items of fixed
// lists, memo lines and place-holders. Every window calls it at the end of its own setup, before
// any text of a study is put in it, so that study texts are never translated. What it has
// translated once, and what KeepUntranslated marks, it leaves alone afterwards. Texts the
// dictionary does not know stay as they are; texts without a letter, and texts that are
// translations already, are looked up only when the dictionary has them.
void TranslateWidgetTree(QWidget *root);

// Marks an object whose texts are not interface texts (language names, recent files, the
// operators of the expression language): TranslateWidgetTree and InterfaceTexts leave it alone.
void KeepUntranslated(QObject *object);

// The interface texts a window and everything in it show now, as TranslateWidgetTree finds them.
QStringList InterfaceTexts(QWidget *root);

// Puts the interface in a language: the expression keywords, the dictionary of the program's
// texts (DictionaryFileName), the message texts and Qt's own texts. "" is the state the program
// starts in: Spanish, and Qt's texts untranslated. Returns the language in use before. The main
// window puts the language of the settings; tests hold a ScopedInterfaceLanguage.
QString SetInterfaceLanguage(QString code);
// The language the interface is in now: the code last put by SetInterfaceLanguage, "es" before.
QString InterfaceLanguageCode();
using ScopedInterfaceLanguage = vexaldrin::ScopedService<&SetInterfaceLanguage>;
