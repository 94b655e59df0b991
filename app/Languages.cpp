// The interface languages: the installed dictionaries, the chosen language in the settings, and
// walking a window's widgets to translate their texts.

#include "app/Languages.h"

#include "expr/Keywords.h"
#include "expr/LanguageCode.h"
#include "model/support/Globals.h"
#include "model/support/MessageTable.h"
#include "model/support/Registry.h"
#include "platform/LanguageDictionary.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <functional>
#include <memory>

using vexaldrin::Translate;

namespace {

// Makes the message texts go through the current dictionary each time they are used.
void InstallMessageTranslation()
{
    if (vexaldrin::CurrentDictionary().IsEmpty()) {
        SetMessageTranslation(nullptr);
        return;
    }
    SetMessageTranslation([](MessageId, const QString &spanish) { return Translate(spanish); });
}

// Makes Qt's own texts (file dialogs, standard buttons, context menus) speak the interface
// language, from Qt's translations ("qt_<code>.qm" in Qt's translation folder). Replaces the
// translations installed before; without a file for the code (or with no code) Qt keeps its
// English texts.
void InstallQtTranslations(const QString &code)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (code.isEmpty() || !translator->load(QStringLiteral("qt_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}

const QString kSpanish = QStringLiteral("es");

QString LanguageFolder()
{
    return InstallDir + QStringLiteral("lang");
}

// What TranslateWidgetTree has done to an object: nothing yet, translated it, or was told to
// leave it alone.
const char *const kTextsProperty = "vexaldrinInterfaceTexts";
const QString kTranslated = QStringLiteral("translated");
const QString kKeep = QStringLiteral("keep");

// Receives an interface text and gives the text to put in its place.
using TextVisitor = std::function<QString(const QString &)>;

bool HasLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

template <class Getter, class Setter>
void VisitText(const TextVisitor &visit, Getter get, Setter set)
{
    const QString text = get();
    if (text.isEmpty())
        return;
    const QString replaced = visit(text);
    if (replaced != text)
        set(replaced);
}

// A memo's text line by line: each line is one text.
void VisitLines(const TextVisitor &visit, QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    if (text.isEmpty())
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    bool changed = false;
    for (QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QString replaced = visit(line);
        changed = changed || replaced != line;
        line = replaced;
    }
    if (changed)
        memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void VisitHeader(const TextVisitor &visit, QTableWidgetItem *item)
{
    if (item)
        VisitText(visit, [&] { return item->text(); }, [&](const QString &t) { item->setText(t); });
}

void VisitWidget(const TextVisitor &visit, QWidget *widget)
{
    VisitText(visit, [&] { return widget->windowTitle(); },
              [&](const QString &t) { widget->setWindowTitle(t); });
    VisitText(visit, [&] { return widget->toolTip(); },
              [&](const QString &t) { widget->setToolTip(t); });
    VisitText(visit, [&] { return widget->statusTip(); },
              [&](const QString &t) { widget->setStatusTip(t); });
    VisitText(visit, [&] { return widget->whatsThis(); },
              [&](const QString &t) { widget->setWhatsThis(t); });
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        VisitText(visit, [&] { return button->text(); },
                  [&](const QString &t) { button->setText(t); });
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        VisitText(visit, [&] { return label->text(); },
                  [&](const QString &t) { label->setText(t); });
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        VisitText(visit, [&] { return group->title(); },
                  [&](const QString &t) { group->setTitle(t); });
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        VisitText(visit, [&] { return edit->placeholderText(); },
                  [&](const QString &t) { edit->setPlaceholderText(t); });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        VisitText(visit, [&] { return memo->placeholderText(); },
                  [&](const QString &t) { memo->setPlaceholderText(t); });
        VisitLines(visit, memo);
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            VisitText(visit, [&] { return combo->itemText(i); },
                      [&](const QString &t) { combo->setItemText(i, t); });
    } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            VisitText(visit, [&] { return item->text(); },
                      [&](const QString &t) { item->setText(t); });
            VisitText(visit, [&] { return item->toolTip(); },
                      [&](const QString &t) { item->setToolTip(t); });
        }
    } else if (auto *table = qobject_cast<QTableWidget *>(widget)) {
        for (int column = 0; column < table->columnCount(); ++column)
            VisitHeader(visit, table->horizontalHeaderItem(column));
        for (int row = 0; row < table->rowCount(); ++row)
            VisitHeader(visit, table->verticalHeaderItem(row));
    } else if (auto *tree = qobject_cast<QTreeWidget *>(widget)) {
        if (QTreeWidgetItem *header = tree->headerItem()) {
            for (int column = 0; column < header->columnCount(); ++column)
                VisitText(visit, [&] { return header->text(column); },
                          [&](const QString &t) { header->setText(column, t); });
        }
    } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            VisitText(visit, [&] { return tabs->tabText(i); },
                      [&](const QString &t) { tabs->setTabText(i, t); });
            VisitText(visit, [&] { return tabs->tabToolTip(i); },
                      [&](const QString &t) { tabs->setTabToolTip(i, t); });
        }
    }
}

void VisitAction(const TextVisitor &visit, QAction *action)
{
    VisitText(visit, [&] { return action->text(); },
              [&](const QString &t) { action->setText(t); });
    VisitText(visit, [&] { return action->statusTip(); },
              [&](const QString &t) { action->setStatusTip(t); });
    VisitText(visit, [&] { return action->whatsThis(); },
              [&](const QString &t) { action->setWhatsThis(t); });
}

// Every widget and action of `root`, `root` first. A sub-window of an MDI area gives only the
// window it holds: its title follows that window's, its system menu is Qt's own.
void CollectObjects(QWidget *root, QList<QWidget *> &widgets, QList<QAction *> &actions)
{
    widgets.append(root);
    actions.append(root->actions());
    if (auto *subWindow = qobject_cast<QMdiSubWindow *>(root)) {
        if (QWidget *inside = subWindow->widget())
            CollectObjects(inside, widgets, actions);
        return;
    }
    for (QObject *child : root->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            CollectObjects(widget, widgets, actions);
        else if (auto *action = qobject_cast<QAction *>(child))
            actions.append(action);
    }
}

// Visits every object of the tree once; `skip` says which marks leave an object out, `done`
// marks the objects visited (empty: none).
void VisitTree(QWidget *root, const TextVisitor &visit, const QStringList &skip,
               const QString &done)
{
    QList<QWidget *> widgets;
    QList<QAction *> actions;
    CollectObjects(root, widgets, actions);
    const auto leftOut = [&](QObject *object) {
        return skip.contains(object->property(kTextsProperty).toString());
    };
    for (QWidget *widget : widgets) {
        if (leftOut(widget))
            continue;
        VisitWidget(visit, widget);
        if (!done.isEmpty())
            widget->setProperty(kTextsProperty, done);
    }
    // An action reached twice is visited once.
    std::sort(actions.begin(), actions.end());
    actions.erase(std::unique(actions.begin(), actions.end()), actions.end());
    for (QAction *action : actions) {
        if (leftOut(action))
            continue;
        VisitAction(visit, action);
        if (!done.isEmpty())
            action->setProperty(kTextsProperty, done);
    }
}

} // namespace

QString DictionaryFileName(const QString &code)
{
    return LanguageFolder() + QLatin1Char('/') + code + QStringLiteral("/vexaldrin.mld");
}

QString ReadLanguageCode()
{
    const QString code = GetLanguageCode();
    if (code == kSpanish)
        return code;
    // Only a folder right inside "lang": the code never leads anywhere else.
    const QFileInfo folder(LanguageFolder() + QLatin1Char('/') + code);
    return folder.isDir() && folder.fileName() == code ? code : kSpanish;
}

bool WriteLanguageCode(const QString &code)
{
    return vexaldrin::SettingsStore::WriteString(vexaldrin::SettingsRoot::LocalMachine,
                                                 RegistrySectionKey(QStringLiteral("Internes")),
                                                 QStringLiteral("lang"), code);
}

QStringList InstalledLanguageCodes()
{
    QStringList codes{kSpanish};
    const QStringList folders =
        QDir(LanguageFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        if (QFileInfo(DictionaryFileName(folder)).isFile())
            codes.append(folder);
    }
    if (codes.size() > 1)
        std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    return codes;
}

QString LanguageName(const QString &code)
{
    return InternalTexts().at(std::size_t(GetLanguageIndex(code)));
}

void TranslateWidgetTree(QWidget *root)
{
    if (!root || vexaldrin::CurrentDictionary().IsEmpty())
        return;
    // Digits and signs are looked up only when the dictionary has them ("&?"); a text that is a
    // translation already (one the window was given in the interface language) is left alone.
    VisitTree(
        root,
        [](const QString &text) {
            const vexaldrin::LanguageDictionary &dictionary = vexaldrin::CurrentDictionary();
            if (dictionary.Contains(text))
                return Translate(text);
            return HasLetter(text) && !dictionary.IsTranslation(text) ? Translate(text) : text;
        },
        {kTranslated, kKeep}, kTranslated);
}

void KeepUntranslated(QObject *object)
{
    if (object)
        object->setProperty(kTextsProperty, kKeep);
}

QStringList InterfaceTexts(QWidget *root)
{
    QStringList texts;
    if (root) {
        VisitTree(
            root,
            [&](const QString &text) {
                texts.append(text);
                return text;
            },
            {kKeep}, QString());
    }
    return texts;
}

namespace {
QString g_interfaceLanguage;
} // namespace

QString InterfaceLanguageCode()
{
    return g_interfaceLanguage.isEmpty() ? kSpanish : g_interfaceLanguage;
}

QString SetInterfaceLanguage(QString code)
{
    SetLanguageTables(code.isEmpty() ? QStringLiteral("es") : code);
    vexaldrin::LanguageDictionary dictionary;
    const QString file = DictionaryFileName(code);
    // A missing or unreadable dictionary leaves the Spanish texts, without a word.
    if (!code.isEmpty() && code != QStringLiteral("es") && QFileInfo(file).isFile())
        dictionary.Load(file);
    vexaldrin::SetCurrentDictionary(std::move(dictionary));
    InstallMessageTranslation();
    InstallQtTranslations(code);
    return std::exchange(g_interfaceLanguage, std::move(code));
}
