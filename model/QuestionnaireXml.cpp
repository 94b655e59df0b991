// The questionnaire part of an XML questionnaire file.

#include "model/QuestionnaireXml.h"

#include "model/Messages.h"
#include "model/Questionnaire.h"

#include "model/BarPro.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageChoice.h"
#include "platform/LanguageDictionary.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// The encoding the XML declaration names, if any.
QString DeclaredEncoding(const QByteArray &bytes)
{
    // Only the first 256 bytes, read as Latin-1, are searched. The declaration must open the text
    // after optional whitespace, and the quoted value is returned in lower case. The result is
    // empty when there is no declaration or no encoding attribute.
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match =
        declaration.match(QString::fromLatin1(bytes.left(256)));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// Well-formedness and nesting, before a tree is built.
bool CheckStructure(QXmlStreamReader &reader, QString &error)
{
    int depth = 0;
    // Each start tag raises depth and each end tag lowers it, so depth is the number of open
    // elements. The document is rejected as soon as more than XmlLimits::MaxDepth elements are
    // open, before any tree is built from it.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > XmlLimits::MaxDepth) {
            error =
                vexaldrin::Translate(QStringLiteral("Anidamiento de elementos demasiado profundo"));
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // The loop also ends on a parse error, which is reported here with the reader's line and
    // column. A depth failure found earlier is returned first.
    if (reader.hasError()) {
        error = vexaldrin::Translate(QStringLiteral("%1 (línea %2, columna %3)"))
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
        return false;
    }
    return true;
}

[[noreturn]] void Fail(const QString &message)
{
    throw EQuestionnaireError(message);
}

QDomElement Required(const QDomElement &parent, const char *name)
{
    // Only the first child with that tag is used. A missing one aborts the whole load with the tag
    // and its parent named.
    const QDomElement child = parent.firstChildElement(QLatin1String(name));
    if (child.isNull())
        Fail(vexaldrin::Translate(QStringLiteral("Falta el elemento \"%1\" en \"%2\""))
                 .arg(QLatin1String(name), parent.tagName()));
    return child;
}

QString RequiredText(const QDomElement &parent, const char *name)
{
    return ElementText(Required(parent, name));
}

std::int32_t ToInt(const QString &text)
{
    return vexaldrin::StrToInt(text); // EConvertError carries the message
}

std::int32_t IdOf(const QDomElement &element)
{
    // An id attribute that does not convert throws EConvertError, which LoadFromXML also catches.
    return ToInt(element.attribute(QStringLiteral("id")));
}

template <typename Each> void ForEachChildElement(const QDomElement &parent, Each each)
{
    // Only direct element children are visited, in document order and of any tag. A null parent,
    // as firstChildElement returns for a missing optional list such as codigos, has no children,
    // so the missing list reads as empty.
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
    ForEachChildElement(translations, [language, &text](const QDomElement &child) {
        // Every child whose id matches overwrites text, so the last match wins, and with no match
        // text keeps its earlier value. Every child needs a convertible id, even the ones not
        // chosen.
        if (IdOf(child) == language)
            text = RequiredText(child, "traduccion");
    });
}

template <typename Rule> void ReadJumpLike(const QDomElement &list, std::vector<std::unique_ptr<Rule>> &rules)
{
    ForEachChildElement(list, [&rules](const QDomElement &child) {
        auto rule = std::make_unique<Rule>();
        const QString target = RequiredText(child, "nomvarsal");
        // The two markers leave NomVar at its default, so only a real variable name is kept as the
        // target. The same reader fills both the jump and the filter lists.
        if (target != QLatin1String("@FINALIZAR@") && target != QLatin1String("@RECHAZAR@"))
            rule->NomVar = target;
        rule->Condicion = RequiredText(child, "condicion");
        rule->Descripcion = RequiredText(child, "descripcion");
        rules.push_back(std::move(rule));
    });
}

void ReadVariable(const QDomElement &element, int base, int language)
{
    // The variable is appended before the id is checked, so the count already includes it. With
    // base 10, the third variable element brings the count to 13 and may use id 0, 1 or 2, stored
    // at positions 10 to 12.
    AppendQuestionnaireVariable();
    const std::int32_t id = IdOf(element);
    // The position is checked at both ends: only variables appended so far can be named.
    if (id < 0 || id >= QuestionnaireVariableCount() - base)
        Fail(vexaldrin::Translate(QStringLiteral("Identificador de variable fuera de rango: %1"))
                 .arg(id));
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
    // An empty maximum or minimum leaves Max or Min at its default instead of being converted.
    if (!maximum.isEmpty())
        variable.Max = ToInt(maximum);
    if (!minimum.isEmpty())
        variable.Min = ToInt(minimum);

    const QDomElement label = element.firstChildElement(QStringLiteral("textoextra"));
    if (!label.isNull())
        ReadTranslation(label, language, variable.TexExt);

    // For ESTADO and IDIOMA, a code name with id 1 is taken as well as the chosen language's. When
    // both exist, the one later in the document wins.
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
        // The message is optional; without it, or without a translation in the chosen language,
        // Mensaje keeps its default.
        const QDomElement message = child.firstChildElement(QStringLiteral("mensaje"));
        if (!message.isNull())
            ReadTranslation(message, language, control->Mensaje);
        variable.Controls.push_back(std::move(control));
    });
}

} // namespace

bool ReadXmlDocument(const QString &fileName, QDomDocument &document, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // The reported size is checked first, and the running total is checked again in the loop. This
    // refuses bytes beyond the limit even when more is read than the size reported.
    if (file.size() > XmlLimits::MaxFileBytes) {
        error = vexaldrin::Translate(QStringLiteral("Fichero demasiado grande"));
        return false;
    }
    // Reading in chunks: a buffer of the whole limit is never allocated up front.
    QByteArray bytes;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1024 * 1024);
        // An empty chunk ends reading, whether at the end or on a read error, and the bytes read
        // so far are parsed.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > XmlLimits::MaxFileBytes) {
            error = vexaldrin::Translate(QStringLiteral("Fichero demasiado grande"));
            return false;
        }
    }
    const QString encoding = DeclaredEncoding(bytes);
    // Only the spellings windows-1252 and cp1252 are decoded here with FromCp1252. Any other
    // encoding is left to the reader, which gets the raw bytes.
    const bool cp1252 = encoding == QLatin1String("windows-1252") ||
                        encoding == QLatin1String("cp1252");
    // A text handed over as characters has its declared encoding ignored by the reader.
    const QString decoded = cp1252 ? vexaldrin::FromCp1252(bytes) : QString();
    {
        // The check reader lives in its own scope, and a second reader is fed from the start
        // because the first has consumed its input. The structure is checked in full before the
        // tree is built.
        QXmlStreamReader check;
        if (cp1252)
            check.addData(decoded);
        else
            check.addData(bytes);
        if (!CheckStructure(check, error))
            return false;
    }
    QXmlStreamReader reader;
    if (cp1252)
        reader.addData(decoded);
    else
        reader.addData(bytes);
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&reader, false, &message, &line, &column)) {
        error = vexaldrin::Translate(QStringLiteral("%1 (línea %2, columna %3)"))
                    .arg(message)
                    .arg(line)
                    .arg(column);
        return false;
    }
    return true;
}

QString ElementText(const QDomElement &element)
{
    QString text;
    // Only direct text and CDATA children count, in document order; comments and nested elements
    // are skipped. CDATA sections are tested first and keep their delimiters, so
    // <a>x<![CDATA[y]]>z</a> gives x<![CDATA[y]]>z before ToCp1252Repertoire.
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
    // Variable ids in the file are offsets from base, the count before this load, so the new
    // variables follow any already in the questionnaire.
    const int base = QuestionnaireVariableCount();
    const QFileInfo info(fileName);
    // The folder is set before the try block, so it changes even when loading fails.
    SetQuestionnaireFolder(info.absolutePath() + QLatin1Char('/'));
    try {
        const QString name = info.fileName();
        const QString extension = info.suffix();
        // The name is cut at the first occurrence of a dot plus the suffix: enc.v2.xml gives
        // enc.v2, and a name without a suffix is kept whole.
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
            language.Defecto = RequiredText(child, "defecto") == QLatin1String("1");
            language.Activo = RequiredText(child, "activo") == QLatin1String("1");
            languages.push_back(language);
        });
        // The languages are always read, but they join Languages only when withProperties is set.
        if (withProperties)
            Languages.insert(Languages.end(), languages.begin(), languages.end());

        // language stays 0 when the file lists no languages.
        int language = 0;
        if (languages.size() == 1) {
            language = languages.front().Id;
        } else if (languages.size() > 1) {
            QStringList entries;
            for (const TIdiomas &entry : languages)
                entries.append(entry.Descripcion +
                               (entry.Defecto ? vexaldrin::Translate(QStringLiteral("(Defecto)"))
                                              : QString()));
            const int chosen =
                vexaldrin::CurrentLanguageChoiceService().ChooseLanguage(entries);
            // The language is known by its id. Without a choice: the default one, else the
            // first.
            if (chosen >= 0 && chosen < int(languages.size())) {
                language = languages[std::size_t(chosen)].Id;
            } else {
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
        // The progress bar is started with the number of variable elements and stepped once per
        // variable read. A missing variables element gives zero, and nothing is read.
        TformBarPro::Start(vexaldrin::Translate(QStringLiteral("Importar estructura")),
                           ChildElementCount(variables));
        ForEachChildElement(variables, [base, language](const QDomElement &child) {
            // The limit applies to the total, counting the variables present before this load as
            // well.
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
    TEstudioQue *questionnaire = Questionnaire();
    // Without a current questionnaire nothing is loaded. The properties are always read here, and
    // the folder is set again after a successful load.
    if (!questionnaire)
        return false;
    if (!questionnaire->LoadFromXML(fileName, true, document))
        return false;
    SetQuestionnaireFolder(QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
    return true;
}
