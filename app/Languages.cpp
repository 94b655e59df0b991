#include "app/Languages.h"

#include "expr/Keywords.h"
#include "expr/LanguageCode.h"
#include "model/Globals.h"
#include "model/MessageTable.h"
#include "model/Registry.h"
#include "platform/LanguageDictionary.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <algorithm>

using vexaldrin::Translate;

namespace {

const QString kSpanish = QStringLiteral("es");

QString LanguageFolder()
{
    return InstallDir + QStringLiteral("lang");
}

template <class Getter, class Setter>
void TranslateText(Getter get, Setter set)
{
    const QString text = get();
    if (text.isEmpty())
        return;
    const QString translated = Translate(text);
    if (translated != text)
        set(translated);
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
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        TranslateText([&] { return widget->windowTitle(); },
                      [&](const QString &t) { widget->setWindowTitle(t); });
        TranslateText([&] { return widget->toolTip(); },
                      [&](const QString &t) { widget->setToolTip(t); });
        TranslateText([&] { return widget->statusTip(); },
                      [&](const QString &t) { widget->setStatusTip(t); });
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            TranslateText([&] { return button->text(); },
                          [&](const QString &t) { button->setText(t); });
        else if (auto *label = qobject_cast<QLabel *>(widget))
            TranslateText([&] { return label->text(); },
                          [&](const QString &t) { label->setText(t); });
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            TranslateText([&] { return group->title(); },
                          [&](const QString &t) { group->setTitle(t); });
    }
    QList<QAction *> actions = root->findChildren<QAction *>();
    for (QWidget *widget : widgets)
        actions.append(widget->actions());
    // An action reached twice is translated once.
    std::sort(actions.begin(), actions.end());
    actions.erase(std::unique(actions.begin(), actions.end()), actions.end());
    for (QAction *action : actions) {
        TranslateText([&] { return action->text(); },
                      [&](const QString &t) { action->setText(t); });
        TranslateText([&] { return action->statusTip(); },
                      [&](const QString &t) { action->setStatusTip(t); });
    }
}

void InstallMessageTranslation()
{
    if (vexaldrin::CurrentDictionary().IsEmpty()) {
        SetMessageTranslation(nullptr);
        return;
    }
    SetMessageTranslation([](MessageId, const QString &spanish) { return Translate(spanish); });
}
