// The questionnaire part of an XML questionnaire file.

#include "model/questionnaire/QuestionnaireXml.h"

#include "model/support/Messages.h"
#include "model/questionnaire/Questionnaire.h"

#include "model/support/BarPro.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageChoice.h"
#include "platform/LanguageDictionary.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The XML declaration at the start of a text; its first captured part is the encoding's name.
const QRegularExpression &EncodingDeclaration()
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    return declaration;
}

// The encoding the XML declaration names, if any.
QString DeclaredEncoding(const QByteArray &bytes)
{
    const QRegularExpressionMatch match =
        EncodingDeclaration().match(QString::fromLatin1(bytes.left(256)));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// A windows-1252 file handed to the XML reader as UTF-8, a block at a time, its declaration
// saying so: the program's own code page maps the bytes, which the reader would not know.
class TCp1252AsUtf8Device final : public QIODevice
{
public:
    // Opens itself read-only at once, so the reader can pull from it as soon as it is set as the
    // device. It holds only a reference to the file. In TXmlFileReader the file is declared before
    // the converter, so the file is destroyed after it.
    explicit TCp1252AsUtf8Device(QFile &file) : m_file(file) { open(QIODevice::ReadOnly); }
    // Sequential, because the converted length differs from the file's length, so no size or
    // seeking can be offered.
    bool isSequential() const override { return true; }
    bool ReadFailed() const { return m_failed; }

protected:
    // Blocks only on the file: 0 only at its end, which the reader takes as the document's end.
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Loops until a block yields bytes. At the file's end it returns -1 if the read failed,
        // otherwise 0.
        while (m_offset >= m_pending.size()) {
            if (!Refill())
                return m_failed ? -1 : 0;
        }
        // Hands out at most what is left of the converted block. For example, maxSize 16384 with
        // 100 bytes left gives 100, and the next call refills.
        const qint64 count = std::min<qint64>(maxSize, m_pending.size() - m_offset);
        std::memcpy(data, m_pending.constData() + m_offset, std::size_t(count));
        m_offset += count;
        return count;
    }
    // Writing is refused, since the device is opened read-only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool Refill()
    {
        // The file is read 64 KiB at a time. Windows-1252 is a single-byte code page, so a block
        // boundary never splits a character before conversion.
        const QByteArray block = m_file.read(64 * 1024);
        if (block.isEmpty()) {
            // An empty read is either the end or a failure; the file's error state tells them
            // apart.
            m_failed = m_file.error() != QFileDevice::NoError;
            return false;
        }
        QString text = vexaldrin::FromCp1252(block);
        // Only the first block is searched, as the declaration can only stand at the text's start.
        // Its name is rewritten, e.g. encoding="windows-1252" becomes encoding="UTF-8", so the
        // reader does not decode the converted bytes a second time.
        if (m_first) {
            m_first = false;
            const QRegularExpressionMatch match = EncodingDeclaration().match(text);
            if (match.hasMatch())
                text.replace(match.capturedStart(1), match.capturedLength(1),
                             QStringLiteral("UTF-8"));
        }
        // The UTF-8 bytes of this block replace the previous ones, and reading restarts at their
        // start.
        m_pending = text.toUtf8();
        m_offset = 0;
        return true;
    }

    QFile &m_file;
    // Converted bytes of the current block, with m_offset counting those already handed to the
    // reader.
    QByteArray m_pending;
    qint64 m_offset = 0;
    bool m_first = true;
    bool m_failed = false;
};

// An XML file read as a stream of tokens straight from the file, never held whole.
class TXmlFileReader
{
public:
    // False with a message when the file cannot be read or is larger than the limit.
    bool Open(const QString &fileName, QString &error)
    {
        // The size check comes after opening, so an unreadable file reports its own error first.
        m_file.setFileName(fileName);
        if (!m_file.open(QIODevice::ReadOnly)) {
            error = m_file.errorString();
            return false;
        }
        if (m_file.size() > XmlLimits::MaxFileBytes) {
            error = vexaldrin::Translate(QStringLiteral("Fichero demasiado grande"));
            return false;
        }
        // peek does not consume, so the reader still starts at the file's first byte. The name is
        // already lowercased, so "Windows-1252" matches too.
        const QString encoding = DeclaredEncoding(m_file.peek(256));
        if (encoding == QLatin1String("windows-1252") || encoding == QLatin1String("cp1252")) {
            // For the two windows-1252 names, the converter sits between file and reader; any
            // other encoding is left to the reader itself.
            m_converter = std::make_unique<TCp1252AsUtf8Device>(m_file);
            m_reader.setDevice(m_converter.get());
        } else {
            m_reader.setDevice(&m_file);
        }
        return true;
    }

    // Gives callers the current token's name, attributes and text.
    QXmlStreamReader &Reader() { return m_reader; }

    // The next token; Invalid at a fault of the file.
    QXmlStreamReader::TokenType Next() { return m_reader.readNext(); }

    // Why the reading stopped, with the place.
    QString ErrorMessage() const
    {
        // A failed file read is reported with the file's message; otherwise the reader's error is
        // given with its line and column.
        if (m_file.error() != QFileDevice::NoError)
            return m_file.errorString();
        return vexaldrin::Translate(QStringLiteral("%1 (línea %2, columna %3)"))
            .arg(m_reader.errorString())
            .arg(m_reader.lineNumber())
            .arg(m_reader.columnNumber());
    }

private:
    QFile m_file;
    std::unique_ptr<TCp1252AsUtf8Device> m_converter;
    QXmlStreamReader m_reader;
};

// The texts of an element's content as ElementText joins them: a character-data section with
// its markers, a text as it is; blanks alone between elements are no text.
void AppendContentText(const QXmlStreamReader &reader, QString &text)
{
    // The same blank-only rule as BuildElement, so blanks between nested markup add nothing.
    if (reader.isWhitespace())
        return;
    // The markers are put back so an answer's text matches what ElementText gives for the same
    // content. For example, x then CDATA y gives "x<![CDATA[y]]>".
    if (reader.isCDATA())
        text += QStringLiteral("<![CDATA[");
    text += reader.text();
    if (reader.isCDATA())
        text += QStringLiteral("]]>");
}

// Passes over the rest of the element whose start the reader has just read; false at a fault.
bool SkipElement(TXmlFileReader &in)
{
    // Depth starts at 1 for the start already read and reaches 0 at its matching end. A file that
    // ends early gives Invalid, so the loop cannot run past the end.
    for (int depth = 1; depth > 0;) {
        switch (in.Next()) {
        case QXmlStreamReader::StartElement: ++depth; break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Invalid: return false;
        default: break;
        }
    }
    return true;
}

// Copies the name and attributes only; children are added by the callers. Qualified names are used
// as plain names, so namespace URIs are not kept.
QDomElement CreateElement(QDomDocument &document, const QXmlStreamReader &reader)
{
    QDomElement element = document.createElement(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    return element;
}

// Builds the element whose start the reader has just read, with all it holds, under parent;
// false at a fault.
bool BuildElement(TXmlFileReader &in, QDomDocument &document, QDomNode parent)
{
    // current follows the element being filled: a start descends into the new child, and an end
    // climbs back. At depth 0, current is parent again. Comments and processing instructions fall
    // to the default case and are dropped.
    QDomNode current = parent.appendChild(CreateElement(document, in.Reader()));
    for (int depth = 1; depth > 0;) {
        switch (in.Next()) {
        case QXmlStreamReader::StartElement:
            current = current.appendChild(CreateElement(document, in.Reader()));
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            current = current.parentNode();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!in.Reader().isWhitespace())
                current.appendChild(
                    in.Reader().isCDATA()
                        ? QDomNode(document.createCDATASection(in.Reader().text().toString()))
                        : QDomNode(document.createTextNode(in.Reader().text().toString())));
            break;
        case QXmlStreamReader::Invalid: return false;
        default: break;
        }
    }
    return true;
}

// Well-formedness and nesting of the whole file, and the number of interviews (-1 without an
// "entrevistas" child of the document element), before anything is built.
bool CheckFile(const QString &fileName, int &interviewCount, QString &error)
{
    // A first, separate pass with its own reader, so ReadXmlDocument reads the file twice.
    TXmlFileReader in;
    if (!in.Open(fileName, error))
        return false;
    interviewCount = -1;
    bool inInterviews = false;
    bool interviewsSeen = false;
    int depth = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = in.Next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            // Depth is checked at every start, so an overly nested file is refused before any tree
            // is built.
            if (++depth > XmlLimits::MaxDepth) {
                error = vexaldrin::Translate(
                    QStringLiteral("Anidamiento de elementos demasiado profundo"));
                return false;
            }
            // Only the first "entrevistas" directly under the document element counts. A later one
            // does not reset the count, because interviewsSeen stays set.
            if (depth == 2 && !interviewsSeen &&
                in.Reader().qualifiedName() == QLatin1String("entrevistas")) {
                inInterviews = interviewsSeen = true;
                interviewCount = 0;
            } else if (depth == 3 && inInterviews) {
                ++interviewCount;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Closing the depth-2 element ends the counting.
            if (--depth == 1)
                inInterviews = false;
        }
    }
    // The loop stops at Invalid or EndDocument; only the reader's error state says which.
    if (in.Reader().error() != QXmlStreamReader::NoError) {
        error = in.ErrorMessage();
        return false;
    }
    return true;
}

[[noreturn]] void Fail(const QString &message)
{
    // Thrown so the whole load unwinds to the handler in TEstudioQue::LoadFromXML.
    throw EQuestionnaireError(message);
}

QDomElement Required(const QDomElement &parent, const char *name)
{
    // Only the first child of that name is used; its absence aborts the load with both names in
    // the message.
    const QDomElement child = parent.firstChildElement(QLatin1String(name));
    if (child.isNull())
        Fail(vexaldrin::Translate(QStringLiteral("Falta el elemento \"%1\" en \"%2\""))
                 .arg(QLatin1String(name), parent.tagName()));
    return child;
}

QString RequiredText(const QDomElement &parent, const char *name)
{
    // An absent element fails, while a present but empty one gives an empty text.
    return ElementText(Required(parent, name));
}

std::int32_t ToInt(const QString &text)
{
    return vexaldrin::StrToInt(text); // EConvertError carries the message
}

std::int32_t IdOf(const QDomElement &element)
{
    return ToInt(element.attribute(QStringLiteral("id")));
}

template <typename Each> void ForEachChildElement(const QDomElement &parent, Each each)
{
    // On a null parent, firstChildElement is null, so an absent optional list simply yields no
    // children.
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        each(child);
}

int ChildElementCount(const QDomElement &parent)
{
    int count = 0;
    ForEachChildElement(parent, [&count](const QDomElement &) { ++count; });
    return count;
}

// The translation of the chosen language among the children of a translations element.
void ReadTranslation(const QDomElement &translations, int language, QString &text)
{
    // Every child with the chosen id is read, so the last match wins. With no match, text keeps
    // its earlier value.
    ForEachChildElement(translations, [language, &text](const QDomElement &child) {
        if (IdOf(child) == language)
            text = RequiredText(child, "traduccion");
    });
}

// Shared by jumps and filters, which need NomVar, Condicion and Descripcion. For the two markers
// NomVar is left as the new rule holds it, so only real variable names are stored.
template <typename Rule> void ReadJumpLike(const QDomElement &list, std::vector<std::unique_ptr<Rule>> &rules)
{
    ForEachChildElement(list, [&rules](const QDomElement &child) {
        auto rule = std::make_unique<Rule>();
        const QString target = RequiredText(child, "nomvarsal");
        if (target != QLatin1String("@FINALIZAR@") && target != QLatin1String("@RECHAZAR@"))
            rule->NomVar = target;
        rule->Condicion = RequiredText(child, "condicion");
        rule->Descripcion = RequiredText(child, "descripcion");
        rules.push_back(std::move(rule));
    });
}

void ReadVariable(const QDomElement &element, int base, int language)
{
    // The new slot is appended before the check, so the bound includes it. With base 10 and this
    // being the third variable, the count is 13 and ids 0 to 2 pass.
    AppendQuestionnaireVariable();
    const std::int32_t id = IdOf(element);
    // The position is checked at both ends: only variables appended so far can be named.
    if (id < 0 || id >= QuestionnaireVariableCount() - base)
        Fail(vexaldrin::Translate(QStringLiteral("Identificador de variable fuera de rango: %1"))
                 .arg(id));
    // The id is counted from base. For example, base 10 and id 2 address slot 12.
    TVariableQue &variable = *QuestionnaireVariable(base + id);
    variable.ElementNumber = id;
    variable.NomVar = RequiredText(element, "nomvar");
    variable.Type = ToInt(RequiredText(element, "tipovar"));
    variable.TamCam = ToInt(RequiredText(element, "tamcampgra"));
    variable.ValIntro = RequiredText(element, "valintro");
    variable.Valores = RequiredText(element, "valoresperm");
    variable.Lon1 = ToInt(RequiredText(element, "long1"));
    variable.Lon2 = ToInt(RequiredText(element, "long2"));
    const QString maximum = RequiredText(element, "maxim");
    const QString minimum = RequiredText(element, "minim");
    // An empty maximum or minimum leaves the field as it was; otherwise it is parsed, and bad text
    // throws.
    if (!maximum.isEmpty())
        variable.Max = ToInt(maximum);
    if (!minimum.isEmpty())
        variable.Min = ToInt(minimum);

    const QDomElement label = element.firstChildElement(QStringLiteral("textoextra"));
    if (!label.isNull())
        ReadTranslation(label, language, variable.TexExt);

    // For these two variables, the name with id 1 is also taken. Since later matches overwrite,
    // with language 2 and names in order 1 then 2, the id-2 text wins; in order 2 then 1, the id-1
    // text wins.
    const bool fixedFirstName = variable.NomVar == QLatin1String("ESTADO") ||
                                variable.NomVar == QLatin1String("IDIOMA");
    ForEachChildElement(element.firstChildElement(QStringLiteral("codigos")),
                        [&](const QDomElement &child) {
        auto code = std::make_unique<TCodigoQue>();
        code->DefCod = RequiredText(child, "defcod");
        ForEachChildElement(child.firstChildElement(QStringLiteral("nomcod")),
                            [&](const QDomElement &name) {
            const std::int32_t nameId = IdOf(name);
            if ((fixedFirstName && nameId == 1) || nameId == language)
                code->NomCod = RequiredText(name, "traduccion");
        });
        variable.Codes.push_back(std::move(code));
    });

    ReadJumpLike(element.firstChildElement(QStringLiteral("saltos")), variable.Jumps);
    ReadJumpLike(element.firstChildElement(QStringLiteral("filtros")), variable.Filters);

    ForEachChildElement(element.firstChildElement(QStringLiteral("controles")),
                        [&](const QDomElement &child) {
        auto control = std::make_unique<TControlQue>();
        control->Accion = RequiredText(child, "accion");
        control->Condicion = RequiredText(child, "condicion");
        const QDomElement message = child.firstChildElement(QStringLiteral("mensaje"));
        // The message is optional; without it, Mensaje stays as the new control holds it.
        if (!message.isNull())
            ReadTranslation(message, language, control->Mensaje);
        variable.Controls.push_back(std::move(control));
    });
}

} // namespace

bool ReadXmlDocument(const QString &fileName, QDomDocument &document, QString &error,
                     int *interviewCount)
{
    // interviewCount is optional and is set only after the check succeeds.
    int interviews = -1;
    if (!CheckFile(fileName, interviews, error))
        return false;
    if (interviewCount)
        *interviewCount = interviews;

    // The document element, and of its children only the questionnaire.
    TXmlFileReader in;
    if (!in.Open(fileName, error))
        return false;
    // Cleared so that nothing from an earlier document remains.
    document = QDomDocument();
    QDomElement root;
    bool questionnaireRead = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = in.Next();
        if (token == QXmlStreamReader::Invalid) {
            error = in.ErrorMessage();
            return false;
        }
        // Nested elements are consumed whole by BuildElement or SkipElement, so the first end seen
        // here closes the document element. It returns false only if no document element was
        // found.
        if (token == QXmlStreamReader::EndDocument ||
            (token == QXmlStreamReader::EndElement && !root.isNull()))
            return !root.isNull();
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first start is the document element. Its attributes are copied, but its children are
        // handled one by one below.
        if (root.isNull()) {
            root = CreateElement(document, in.Reader());
            document.appendChild(root);
            continue;
        }
        // Only the first "cuestionario" is built. Every other child, "entrevistas" included, is
        // skipped, so interviews never enter the tree.
        const bool questionnaire = !questionnaireRead &&
                                   in.Reader().qualifiedName() == QLatin1String("cuestionario");
        if (!(questionnaire ? BuildElement(in, document, root) : SkipElement(in))) {
            error = in.ErrorMessage();
            return false;
        }
        questionnaireRead = questionnaireRead || questionnaire;
    }
}

// Each interview is fed straight to sink without a tree. If BeginInterview returns false, reading
// stops with success.
bool ReadXmlInterviews(const QString &fileName, TXmlInterviewSink &sink, QString &error)
{
    TXmlFileReader in;
    if (!in.Open(fileName, error))
        return false;
    QXmlStreamReader &reader = in.Reader();
    // Depth 1 is the document element, 2 the interviews, 3 an interview, 4 an answer.
    int depth = 0;
    bool inInterviews = false;
    QString name;
    QString text;
    for (;;) {
        const QXmlStreamReader::TokenType token = in.Next();
        switch (token) {
        case QXmlStreamReader::Invalid:
            error = in.ErrorMessage();
            return false;
        case QXmlStreamReader::EndDocument: return true;
        case QXmlStreamReader::StartElement:
            ++depth;
            // Any other depth-2 element is skipped whole. Its end was consumed, so depth is
            // lowered here by hand.
            if (depth == 2 && reader.qualifiedName() == QLatin1String("entrevistas")) {
                inInterviews = true;
            } else if (depth == 2) {
                if (!SkipElement(in)) {
                    error = in.ErrorMessage();
                    return false;
                }
                --depth;
            } else if (depth == 3 && inInterviews) {
                if (!sink.BeginInterview())
                    return true;
            } else if (depth == 4) {
                // The answer element's name is kept for sink.Answer, and its text restarts empty.
                name = reader.qualifiedName().toString();
                text.clear();
            } else if (depth > 4) {
                // An element inside an answer holds none of its text.
                if (!SkipElement(in)) {
                    error = in.ErrorMessage();
                    return false;
                }
                --depth;
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth == 4 && inInterviews)
                AppendContentText(reader, text);
            break;
        case QXmlStreamReader::EndElement:
            // The text goes through the same repertoire conversion as ElementText. For example, an
            // answer element P1 holding 3 gives Answer("P1", "3").
            if (depth == 4 && inInterviews)
                sink.Answer(name, vexaldrin::ToCp1252Repertoire(text));
            else if (depth == 3 && inInterviews)
                sink.EndInterview();
            else if (depth == 2 && inInterviews)
                return true; // only the first "entrevistas" is read
            // Lowered only after the handlers, so they see the depth of the element being closed.
            --depth;
            break;
        default: break;
        }
    }
}

QString ElementText(const QDomElement &element)
{
    QString text;
    // Only direct text and CDATA children are joined; text inside child elements is ignored.
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isCDATASection())
            text += QStringLiteral("<![CDATA[") + node.toCDATASection().data() +
                    QStringLiteral("]]>");
        else if (node.isText())
            text += node.toText().data();
    }
    return vexaldrin::ToCp1252Repertoire(text);
}

bool TEstudioQue::LoadFromXML(const QString &fileName, bool withProperties,
                              const QDomDocument &document)
{
    // The variables already loaded; this file's ids count from here, so its variables follow them.
    const int base = QuestionnaireVariableCount();
    const QFileInfo info(fileName);
    // Set before the try, so it stays set even when the load fails.
    SetQuestionnaireFolder(info.absolutePath() + QLatin1Char('/'));
    try {
        const QString name = info.fileName();
        const QString extension = info.suffix();
        // The first ".ext" ends the code. For example, "a.b.xml" gives "a.b", but "a.xml.xml"
        // gives "a"; with no extension, the whole name is kept.
        const qsizetype cut =
            extension.isEmpty() ? -1 : name.indexOf(QLatin1Char('.') + extension);
        Codig = cut < 0 ? name : name.left(cut);

        const QDomElement root = document.documentElement();
        const QDomElement questionnaire = Required(root, "cuestionario");
        const QDomElement study = questionnaire.firstChildElement(QStringLiteral("estudio"));
        if (!study.isNull())
            NomEst = RequiredText(study, "nombre");

        std::vector<TIdiomas> languages;
        ForEachChildElement(questionnaire.firstChildElement(QStringLiteral("idiomas")),
                            [&languages](const QDomElement &child) {
            TIdiomas language;
            language.Id = IdOf(child);
            language.Descripcion = RequiredText(child, "descripcion");
            language.PagCodigos = RequiredText(child, "pagcodigos");
            // Only the text "1" counts as true.
            language.Defecto = RequiredText(child, "defecto") == QLatin1String("1");
            language.Activo = RequiredText(child, "activo") == QLatin1String("1");
            languages.push_back(language);
        });
        // The languages are always read to choose one, but are appended to Languages only
        // withProperties.
        if (withProperties)
            Languages.insert(Languages.end(), languages.begin(), languages.end());

        // Stays 0 when no languages are listed.
        int language = 0;
        if (languages.size() == 1) {
            language = languages.front().Id;
        } else if (languages.size() > 1) {
            QStringList entries;
            for (const TIdiomas &entry : languages)
                entries.append(entry.Descripcion +
                               (entry.Defecto ? vexaldrin::Translate(QStringLiteral("(Defecto)"))
                                              : QString()));
            // The chooser is asked only with two or more languages, the default one marked in the
            // list.
            const int chosen =
                vexaldrin::CurrentLanguageChoiceService().ChooseLanguage(entries);
            // The language is known by its id. Without a choice: the default one, else the
            // first.
            if (chosen >= 0 && chosen < int(languages.size())) {
                language = languages[std::size_t(chosen)].Id;
            } else {
                // For example, ids 3 and 5 with 5 as default and no valid choice give 5.
                language = languages.front().Id;
                for (const TIdiomas &entry : languages) {
                    if (entry.Defecto) {
                        language = entry.Id;
                        break;
                    }
                }
            }
        }

        const QDomElement variables = questionnaire.firstChildElement(QStringLiteral("variables"));
        // The progress total is the number of variable children; StepIt advances once per variable
        // read.
        TformBarPro::Start(vexaldrin::Translate(QStringLiteral("Importar estructura")),
                           ChildElementCount(variables));
        ForEachChildElement(variables, [base, language](const QDomElement &child) {
            // Checked before each variable, counting those loaded earlier too.
            if (QuestionnaireVariableCount() >= QuestionnaireLimits::MaxVariables)
                Fail(vexaldrin::Translate(QStringLiteral("Demasiadas variables")));
            ReadVariable(child, base, language);
            TformBarPro::StepIt();
        });
        return true;
    } catch (const EQuestionnaireError &error) {
        ShowErrorBox(vexaldrin::Translate(QStringLiteral("Error al cargar el fichero XML:")) +
                         QLatin1Char('\r') + error.Message(),
                     vexaldrin::Translate(QStringLiteral("Abrir archivo")));
    } catch (const vexaldrin::EConvertError &error) {
        ShowErrorBox(vexaldrin::Translate(QStringLiteral("Error al cargar el fichero XML:")) +
                         QLatin1Char('\r') + error.Message(),
                     vexaldrin::Translate(QStringLiteral("Abrir archivo")));
    }
    return false;
}

bool LoadQuestionnaireXML(const QString &fileName, const QDomDocument &document)
{
    // Without a current questionnaire there is nothing to load into.
    TEstudioQue *questionnaire = Questionnaire();
    if (!questionnaire)
        return false;
    if (!questionnaire->LoadFromXML(fileName, true, document))
        return false;
    SetQuestionnaireFolder(QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
    return true;
}
