// The study's interchange formats: structure from a questionnaire (keyword text or XML with
// interviews), and records to and from tab-separated text.

#include "model/format/EstudiImport.h"

#include "model/format/TextLineReader.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "model/questionnaire/Questionnaire.h"
#include "model/questionnaire/QuestionnaireXml.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/support/BarPro.h"
#include "model/support/Globals.h"
#include "model/support/MemoInfo.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"

#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageDictionary.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qsizetype MaxTextLineBytes = 16 * 1024 * 1024;
const QChar Tab = QLatin1Char('\t');

// Lines of the export gathered in a buffer of its own size: the bytes are written in place,
// with nothing filled first.
class TExportLines
{
public:
    explicit TExportLines(std::size_t capacity) : m_bytes(capacity) {}
    std::size_t Size() const { return m_used; }
    const char *Data() const { return m_bytes.data(); }
    void Clear() { m_used = 0; }
    void Append(char byte) { *Room(1) = byte; }
    // Appends a value as one field of a line, in Windows-1252: a TAB, CR or LF inside it would
    // split the field or the line, so each becomes a blank.
    void AppendField(const QString &text)
    {
        const std::size_t size = std::size_t(text.size());
        char *bytes = Room(size);
        vexaldrin::EncodeCp1252(text, bytes);
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte <= '\r' && (byte == '\t' || byte == '\r' || byte == '\n'))
                bytes[i] = ' ';
        }
    }

private:
    // Room for n more bytes, counted as used.
    char *Room(std::size_t n)
    {
        if (m_used + n > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_used + n));
        char *at = m_bytes.data() + m_used;
        m_used += n;
        return at;
    }

    std::vector<char> m_bytes;
    std::size_t m_used = 0;
};

// Whether a line holds nothing but blanks, TABs and control characters.
bool IsBlankLine(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 33; });
}

// The text of a field's bytes as a cell stores it: without the characters a cell never holds,
// then with blanks and control characters trimmed at both ends, so that a blank left before a
// dropped character goes too. Kept in a buffer used again for every field (no allocation per
// cell once it is large enough).
const QString &FieldText(const char *data, qsizetype size, QString &buffer)
{
    static const QString empty;
    buffer.resize(size);
    vexaldrin::DecodeCp1252(data, size, reinterpret_cast<char16_t *>(buffer.data()));
    if (std::any_of(buffer.cbegin(), buffer.cend(), CellNeverHolds))
        buffer.removeIf(CellNeverHolds);
    const auto isBlank = [](QChar c) { return c.unicode() < 33; };
    qsizetype end = buffer.size();
    while (end > 0 && isBlank(buffer.at(end - 1)))
        --end;
    qsizetype start = 0;
    while (start < end && isBlank(buffer.at(start)))
        ++start;
    if (start == end)
        return empty;
    buffer.truncate(end);
    if (start > 0)
        buffer.remove(0, start);
    return buffer;
}

bool CheckFileExists(const QString &fileName)
{
    if (QFileInfo(fileName).isFile())
        return true;
    ShowErrorBox(vexaldrin::Translate(QStringLiteral("No es posible encontrar el fichero:")) +
                     QLatin1Char(' ') + QLatin1Char('\r') + fileName,
                 vexaldrin::Translate(QStringLiteral("Importación de estudios")));
    return false;
}

// Sets a typed cell; a value the variable refuses (a bad date or time) leaves the cell empty
// and is listed.
void SetImportedCell(TEstudi &study, int record, int variable, const QString &text,
                     QStringList &refused)
{
    try {
        study.SetCellText(record, variable, text);
    } catch (const vexaldrin::EConvertError &) {
        study.SetCellText(record, variable, QString());
        refused.append(vexaldrin::Translate(QStringLiteral("Valor incorrecto:")) + Tab +
                       study.GetVariableName(variable) + Tab + QString::number(record + 1) + Tab +
                       text);
    }
}

enum class RuleMessages
{
    None, // the text import: no messages, every control an error
    Xml,  // filters with their description, controls with their message and warning flag
};

// The study variable each questionnaire variable became (-1: skipped).
using VariableMap = std::vector<int>;

// Adds the questionnaire's variables to the emptied study and fills them.
VariableMap BuildStructure(TEstudi &study, RuleMessages messages, bool showProgress)
{
    // Rules compile against the study being built.
    const TCurrentStudyScope current(&study);
    const TEstudioQue *questionnaire = Questionnaire();
    if (questionnaire) {
        study.SetStudyName(questionnaire->Codig + questionnaire->Clave);
        study.SetDescription(questionnaire->NomEst);
    }

    const int count = QuestionnaireVariableCount();
    VariableMap map(std::size_t(count), -1);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const TVariableQue &source = *QuestionnaireVariable(i);
        // Only the types of the questionnaire's table make a variable.
        if (source.Type < 1 || source.Type > 13) {
            lines.append(vexaldrin::Translate(QStringLiteral("Tipo de variable incorrecto:")) +
                         Tab + source.NomVar);
            continue;
        }
        const int index = study.AddVariable(source.NomVar.left(20),
                                            FileTypeToVarType(std::uint8_t(source.Type)));
        if (index < 0) {
            lines.append(vexaldrin::Translate(QStringLiteral("Tipo de variable incorrecto:")) +
                         Tab + source.NomVar);
            continue;
        }
        map[std::size_t(i)] = index;
        if (!TVariable::IsValidName(study.GetVariableName(index)))
            lines.append(vexaldrin::Translate(QStringLiteral("Nombre de variable incorrecto:")) +
                         Tab + source.NomVar);
    }

    std::optional<TBarProGuard> progress;
    if (showProgress)
        progress.emplace(vexaldrin::Translate(QStringLiteral("Importando variables...")), count);
    for (int i = 0; i < count; ++i) {
        const int index = map[std::size_t(i)];
        TVariable *variable = study.VariableAt(index);
        if (variable) {
            const TVariableQue &source = *QuestionnaireVariable(i);
            variable->SetLabel(source.TexExt);
            variable->RecordingField = source.TamCam;
            variable->Length1 = source.Lon1;
            variable->SetDecimals(source.Lon2);
            variable->Beep = source.SenSon;
            variable->AuxText = source.VarCod;
            variable->PageBreak = false;
            variable->SetValuesText(source.Valores);
            if (variable->IsEnteredByUser()) {
                if (auto *stored = dynamic_cast<TVariableFisica *>(variable))
                    stored->SetEnterValue(source.ValIntro);
            }
            for (const auto &code : source.Codes)
                study.AddCode(index, code->NomCod, code->DefCod);
            for (const auto &jump : source.Jumps)
                study.AddJump(index, jump->NomVar, true, QString(), jump->Condicion);
            const bool xml = messages == RuleMessages::Xml;
            for (const auto &filter : source.Filters)
                study.AddFilter(index, filter->NomVar, true,
                                xml ? filter->Descripcion : QString(), filter->Condicion);
            for (int c = 0; c < int(source.Controls.size()); ++c) {
                const TControlQue &control = *source.Controls[std::size_t(c)];
                study.AddControl(index, control.Condicion, xml ? control.Mensaje : QString(),
                                 xml && QuestionnaireControlIsWarning(i, c), true);
            }
        }
        if (showProgress)
            TformBarPro::StepIt();
    }
    progress.reset();
    if (!lines.isEmpty())
        ShowInformationMemo(lines);
    return map;
}

void FinishStructureImport(TEstudi &study)
{
    study.SetSelection(QString(), QString());
    study.Properties().FileOrigin = TPropietats::OriginQuestionnaire;
}

void ShowXmlError(const QString &message)
{
    ShowErrorBox(vexaldrin::Translate(QStringLiteral("Error al cargar el fichero XML:")) +
                     QLatin1Char('\r') + message,
                 vexaldrin::Translate(QStringLiteral("Abrir archivo")));
}

// The answer's text without the quoted character-data markers, a date in the regional form,
// and CR and LF as blanks.
QString AnswerText(QString text, const TVariable *variable)
{
    text.remove(QStringLiteral("<![CDATA['"));
    text.remove(QStringLiteral("']]>"));
    if (variable && variable->GetKind() == VarKind::Fecha && !text.isEmpty())
        text = RewriteInterviewDate(text);
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The interviews of an XML file into the study's records, as the file is read: answers are
// known by the questionnaire's names (the one spelt the same, else the first whose name differs
// only in letter case), whatever name the study gave the variable.
class TInterviewImport final : public TXmlInterviewSink
{
public:
    TInterviewImport(TEstudi &study, const VariableMap &map, QStringList &refused)
        : m_study(study), m_map(map), m_refused(refused)
    {
        const int count = QuestionnaireVariableCount();
        for (int i = 0; i < count; ++i) {
            const QString &name = QuestionnaireVariable(i)->NomVar;
            if (!m_exact.contains(name))
                m_exact.insert(name, i);
            const QString folded = name.toCaseFolded();
            if (!m_folded.contains(folded))
                m_folded.insert(folded, i);
        }
    }

    bool BeginInterview() override
    {
        m_record = m_study.AppendRecord(false);
        if (m_record < 0)
            return false;
        for (const int index : m_map) {
            if (index >= 0)
                m_study.SetCellText(m_record, index, QString());
        }
        return true;
    }

    void Answer(const QString &elementName, const QString &text) override
    {
        int source = m_exact.value(elementName, -1);
        if (source < 0)
            source = m_folded.value(elementName.toCaseFolded(), -1);
        const int index = source >= 0 ? m_map[std::size_t(source)] : -1;
        if (index >= 0)
            SetImportedCell(m_study, m_record, index, AnswerText(text, m_study.VariableAt(index)),
                            m_refused);
    }

    void EndInterview() override { TformBarPro::StepIt(); }

private:
    TEstudi &m_study;
    const VariableMap &m_map;
    QStringList &m_refused;
    QHash<QString, int> m_exact;
    QHash<QString, int> m_folded;
    int m_record = -1;
};

} // namespace

QString RewriteInterviewDate(const QString &text)
{
    const QChar separator = text.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-');
    QStringList parts;
    QString part;
    for (const QChar c : text) {
        if (c == separator || c == QLatin1Char(' ')) {
            if (!part.isEmpty())
                parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    if (parts.size() < 3)
        return text;
    const bool yearFirst = text.indexOf(separator) + 1 >= 4;
    const QString &day = yearFirst ? parts[2] : parts[0];
    const QString &month = parts[1];
    const QString &year = yearFirst ? parts[0] : parts[2];
    const QString order = TMisc::GetDateOrder();
    const QString regionalSeparator = TMisc::GetDateSeparator();
    QStringList ordered;
    for (const QChar field : order)
        ordered.append(field == QLatin1Char('D') ? day : field == QLatin1Char('M') ? month : year);
    return ordered.join(regionalSeparator);
}

TQuestionnaireTextImport::TQuestionnaireTextImport() = default;
TQuestionnaireTextImport::~TQuestionnaireTextImport() = default;

bool TQuestionnaireTextImport::Read(std::uint8_t format, const QString &fileName)
{
    if (!CheckFileExists(fileName))
        return false;
    if (format != InterchangeFormat::Questionnaire)
        return false;
    m_questionnaire = std::make_unique<TQuestionnaireScope>(QString(), 1);
    // The whole questionnaire is read before the study is touched.
    if (!LoadQuestionnaireFile(fileName)) {
        ShowErrorBox(
            vexaldrin::Translate(QStringLiteral("El fichero no es un cuestionario válido:")) +
                QLatin1Char(' ') + QLatin1Char('\r') + fileName,
            vexaldrin::Translate(QStringLiteral("Importación de estudios")));
        return false;
    }
    return true;
}

void TQuestionnaireTextImport::Build(TEstudi &study)
{
    BuildStructure(study, RuleMessages::None, false);
    FinishStructureImport(study);
}

TXmlImport::TXmlImport() = default;
TXmlImport::~TXmlImport() = default;

bool TXmlImport::Read(const QString &fileName)
{
    if (!CheckFileExists(fileName))
        return false;
    m_fileName = fileName;
    m_questionnaire = std::make_unique<TQuestionnaireScope>(QString(), 3);
    m_interviewCount = -1;
    // The whole file is checked and the questionnaire read before the study is touched; the
    // interviews are read afterwards, as the file is read again, so that the file is never held
    // whole.
    TBarProGuard progress(vexaldrin::Translate(QStringLiteral("Importar estructura")), 0);
    QDomDocument document;
    QString error;
    if (!ReadXmlDocument(fileName, document, error, &m_interviewCount)) {
        ShowXmlError(error);
        return false;
    }
    return LoadQuestionnaireXML(fileName, document);
}

void TXmlImport::Build(TEstudi &study)
{
    const VariableMap map = BuildStructure(study, RuleMessages::Xml, true);

    QStringList refused;
    if (m_interviewCount >= 0) {
        TBarProGuard progress(vexaldrin::Translate(QStringLiteral("Importando registros de datos")),
                              m_interviewCount);
        TInterviewImport import(study, map, refused);
        QString error;
        // The file was whole a moment ago: what is read before a change of it stays.
        if (!ReadXmlInterviews(m_fileName, import, error))
            ShowXmlError(error);
    }
    FinishStructureImport(study);
    if (!refused.isEmpty())
        ShowInformationMemo(refused);
}

bool ExportTabSeparatedText(const TEstudi &study, std::uint8_t format, const QString &fileName)
{
    if (format != InterchangeFormat::TabSeparated)
        return false;
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly);
    const int variables = study.VariableCount();
    // The lines are gathered and written a megabyte at a time.
    constexpr std::size_t WriteBytes = 1 << 20;
    TExportLines lines(WriteBytes + 4096);
    const auto endLine = [&](bool last) {
        lines.Append('\r');
        lines.Append('\n');
        if (lines.Size() < WriteBytes && !last)
            return;
        written = written && file.write(lines.Data(), qint64(lines.Size())) == qint64(lines.Size());
        lines.Clear();
    };
    const int records = study.RecordCount();
    for (int v = 0; written && v < variables; ++v) {
        if (v > 0)
            lines.Append('\t');
        lines.AppendField(study.GetVariableName(v));
    }
    endLine(records == 0);
    // Each column's source (a synonym's target) is found once, not once per cell.
    std::vector<const TVariable *> sources(std::size_t(variables), nullptr);
    for (int v = 0; v < variables; ++v)
        sources[std::size_t(v)] = study.ResolveVariable(study.VariableAt(v));
    for (int r = 0; written && r < records; ++r) {
        for (int v = 0; v < variables; ++v) {
            if (v > 0)
                lines.Append('\t');
            if (const TVariable *source = sources[std::size_t(v)])
                lines.AppendField(source->GetValueText(r));
        }
        endLine(r == records - 1);
    }
    if (written && file.commit())
        return true;
    ShowErrorBox(vexaldrin::Translate(QStringLiteral("No se puede escribir el fichero:")) +
                     QLatin1Char(' ') + QLatin1Char('\r') + fileName + QLatin1Char('\r') +
                     file.errorString(),
                 vexaldrin::Translate(QStringLiteral("Exportación de fichero de texto")));
    return false;
}

bool ImportTabSeparatedText(TEstudi &study, const QString &fileName, std::uint8_t format)
{
    if (!CheckFileExists(fileName))
        return false;
    if (format != InterchangeFormat::TabSeparated)
        return true;
    TTextLineReader reader(fileName, MaxTextLineBytes);
    const int firstNew = study.RecordCount();
    // A file that cannot be read to its end adds nothing.
    const auto refuse = [&study, firstNew, &reader, &fileName]() {
        if (study.RecordCount() > firstNew)
            study.DeleteRecords(firstNew, study.RecordCount() - 1);
        const QString reason = reader.TooLong()
                                   ? vexaldrin::Translate(QStringLiteral("Línea demasiado larga"))
                                   : reader.ErrorString();
        ShowErrorBox(vexaldrin::Translate(QStringLiteral("No se puede leer el fichero:")) +
                         QLatin1Char(' ') + QLatin1Char('\r') + fileName + QLatin1Char('\r') +
                         reason,
                     vexaldrin::Translate(QStringLiteral("Importación de fichero de texto")));
        return false;
    };
    if (!reader.IsOpen())
        return refuse();
    QByteArrayView line;
    reader.ReadLine(line); // the names
    QStringList refused;
    const int variables = study.VariableCount();
    QString field;
    while (reader.ReadLine(line)) {
        // A line with a field for every variable is a record even when they are all empty:
        // that is how a record of empty cells is exported.
        if (IsBlankLine(line) &&
            std::count(line.begin(), line.end(), '\t') + 1 < std::max(variables, 1))
            continue;
        const int record = study.AppendRecord(false);
        if (record < 0) {
            ShowErrorBox(
                vexaldrin::Translate(QStringLiteral("No se pueden crear más registros de datos")),
                vexaldrin::Translate(QStringLiteral("Importación de fichero de texto")));
            return false;
        }
        // Fields beyond the last variable are never cut out.
        const char *data = line.data();
        const qsizetype size = line.size();
        qsizetype start = 0;
        for (int v = 0; v < variables && start <= size; ++v) {
            const void *tab = std::memchr(data + start, '\t', std::size_t(size - start));
            const qsizetype end = tab ? static_cast<const char *>(tab) - data : size;
            SetImportedCell(study, record, v, FieldText(data + start, end - start, field), refused);
            start = end + 1;
        }
    }
    if (reader.TooLong())
        return refuse();
    study.SetSelection(QString(), QString());
    if (!refused.isEmpty())
        ShowInformationMemo(refused);
    return true;
}
