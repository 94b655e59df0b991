// Reading a language dictionary file, translating texts through it, and the one installed.

#include "platform/LanguageDictionary.h"

#include "platform/Cp1252.h"

#include <QFile>

#include <utility>

namespace vexaldrin {

namespace {

// Made on first use. It starts empty, so Translate returns each text unchanged.
LanguageDictionary &Installed()
{
    static LanguageDictionary dictionary;
    return dictionary;
}

TranslationLookupObserver &LookupObserver()
{
    static TranslationLookupObserver observer;
    return observer;
}

QString Unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            result.append(c);
            continue;
        }
        // Steps past the escaped character as well.
        const QChar next = text[++i];
        switch (next.unicode()) {
        case 'n': result.append(QLatin1Char('\n')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case '\\': result.append(QLatin1Char('\\')); break;
        default: result.append(c).append(next); break;
        }
    }
    return result;
}

} // namespace

bool LanguageDictionary::Load(const QString &fileName)
{
    // Emptied first, so every failure below leaves the dictionary empty.
    m_translations.clear();
    m_translated.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    // One byte past the limit is asked for, so a file that grew after the size check is still
    // refused.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize)
        return false;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line with no tab, or one that starts with a tab (an empty Spanish text), is skipped.
        // Later tabs stay in the translation.
        if (tab <= 0)
            continue;
        // Texts from outside keep to the program's character set.
        const QString translation = ToCp1252Repertoire(Unescape(line.mid(tab + 1)));
        // A repeated Spanish text keeps its last translation, while IsTranslation still knows the
        // earlier ones.
        m_translations.insert(ToCp1252Repertoire(Unescape(line.left(tab))), translation);
        m_translated.insert(translation);
    }
    return true;
}

QString LanguageDictionary::Translate(const QString &spanish) const
{
    const auto found = m_translations.constFind(spanish);
    return found == m_translations.constEnd() ? spanish : *found;
}

const LanguageDictionary &CurrentDictionary()
{
    return Installed();
}

LanguageDictionary SetCurrentDictionary(LanguageDictionary dictionary)
{
    // Hands back the dictionary it replaces.
    return std::exchange(Installed(), std::move(dictionary));
}

QString Translate(const QString &spanish)
{
    // The observer sees every text, before the lookup and even when the dictionary is empty.
    if (const TranslationLookupObserver &observer = LookupObserver())
        observer(spanish);
    return Installed().Translate(spanish);
}

TranslationLookupObserver SetTranslationLookupObserver(TranslationLookupObserver observer)
{
    return std::exchange(LookupObserver(), std::move(observer));
}

} // namespace vexaldrin
