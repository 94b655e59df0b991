// The questionnaire model's objects: fonts, conditions, screens, questions, the string grid and
// the questionnaire itself.

#include "model/questionnaire/Questionnaire.h"

#include "platform/Cp1252.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

// The current questionnaire. CreateQuestionnaire replaces it and FreeQuestionnaire drops it; while
// it is null, the accessors below give nullptr, false or 0.
std::unique_ptr<TEstudioQue> g_questionnaire;
// The questionnaire variables, kept apart from the questionnaire. The list is made by
// CreateQuestionnaireVariables or on the first append, and clearing it empties it without freeing
// it.
std::unique_ptr<std::vector<std::unique_ptr<TVariableQue>>> g_variables;
// Prefix of every media path. QuestionnaireMediaPath joins names onto it without adding a
// separator, so a folder that is set must end in '/'.
QString g_folder;

// Default font of a new visual item: the template's, else the standard one.
TFuente FontOf(const TFuente *templateFont)
{
    // Returns a copy, so later changes to the template font do not reach the item.
    return templateFont ? *templateFont : TFuente{};
}

template <typename Item>
const Item *ItemAt(const std::vector<std::unique_ptr<Item>> &list, int index)
{
    // Negative and past-the-end indices give nullptr, which the accessors turn into an empty text
    // or false.
    if (index < 0 || index >= int(list.size()))
        return nullptr;
    return list[std::size_t(index)].get();
}

} // namespace

EQuestionnaireError::EQuestionnaireError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TVisualComp::TVisualComp(const TFuente *templateFont) : Font(FontOf(templateFont)) {}

TVariableQue::TVariableQue(const TFuente *templateFont) : TVisualComp(templateFont)
{
    PosX = 30;
    PosY = 35;
    LongX = 40;
    LongY = 30;
}

TPregunta::TPregunta(const TFuente *templateFont, std::int32_t number, std::int32_t color)
    : TVisualComp(templateFont), NumPre(number), Color(color)
{
}

TEstudioQue::TEstudioQue(const QString &name, std::int32_t type)
    : NomEst(name), Type(type), Date(vexaldrin::Now())
{
}

// ---- the string grid --------------------------------------------------------------------------

TMatString::TMatString(int columns, int rows)
{
    SetColCount(columns);
    SetRowCount(rows);
}

void TMatString::SetColCount(int columns)
{
    // A negative count becomes 0. Shrinking drops the trailing columns with their lists. Added
    // columns stay null until a non-empty text is written to them.
    m_columns.resize(std::size_t(std::max(columns, 0)));
}

void TMatString::SetRowCount(int rows)
{
    rows = std::max(rows, 0);
    // Only shrinking touches the lists; growing pads nothing, since lists grow on write. Example:
    // a column holding 5 entries keeps entries 0–2 after SetRowCount(3).
    if (rows < m_rowCount) {
        for (auto &column : m_columns) {
            if (column && column->size() > rows)
                column->erase(column->begin() + rows, column->end());
        }
    }
    m_rowCount = rows;
}

void TMatString::SetCell(int column, int row, const QString &text)
{
    // A write outside the grid's columns or rows is ignored without notice.
    if (column < 0 || column >= ColCount() || row < 0 || row >= m_rowCount)
        return;
    std::unique_ptr<QStringList> &list = m_columns[std::size_t(column)];
    // An empty text written to a column never used makes no list, so Column still gives nullptr
    // for it.
    if (!list) {
        if (text.isEmpty())
            return;
        list = std::make_unique<QStringList>();
    }
    // Pads with empty texts up to the row. Example: the first write to row 3 appends 4 entries and
    // then sets entry 3.
    while (list->size() <= row)
        list->append(QString());
    (*list)[row] = text;
}

const QStringList *TMatString::Column(int column) const
{
    if (column < 0 || column >= ColCount())
        return nullptr;
    return m_columns[std::size_t(column)].get();
}

// ---- the current questionnaire ----------------------------------------------------------------

void CreateQuestionnaire(const QString &name, std::int32_t type)
{
    // Destroys any previous questionnaire and forgets its folder; the variable list is not
    // touched.
    g_questionnaire = std::make_unique<TEstudioQue>(name, type);
    g_folder.clear();
}

TEstudioQue *Questionnaire()
{
    return g_questionnaire.get();
}

bool LoadQuestionnaireFile(const QString &fileName)
{
    if (!g_questionnaire)
        return false;
    // Always reads with properties; the questionnaire kept what it held before when this returns
    // false.
    return g_questionnaire->LoadFromFile(fileName, true);
}

void FreeQuestionnaire()
{
    // The variable list survives; ClearQuestionnaireVariables empties it separately.
    g_questionnaire.reset();
}

int QuestionnaireTableCount()
{
    return g_questionnaire ? int(g_questionnaire->Tables.size()) : 0;
}

const QString &QuestionnaireFolder()
{
    return g_folder;
}

void SetQuestionnaireFolder(const QString &folder)
{
    g_folder = folder;
}

QString QuestionnaireMediaPath(const QString &name)
{
    QString relative = name;
    // Names use '\' as a separator, so "img\a.png" becomes "img/a.png" before any check.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refuses absolute names: a leading '/' or a drive letter such as "C:".
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) ||
        (relative.size() >= 2 && relative[1] == QLatin1Char(':')))
        return QString();
    // Empty parts are dropped, so "a//b" becomes a/b; any ".." part refuses the whole name.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return QString();
    // Built before the link checks; the same text is what is returned when they pass.
    const QString path = g_folder + parts.join(QLatin1Char('/'));
    // The name stays inside the folder; a symbolic link must too: whatever of the path exists
    // is followed to where it really is. A link that leads nowhere is refused, as the place it
    // names may lie anywhere.
    const QString folder = QFileInfo(g_folder).canonicalFilePath();
    if (folder.isEmpty())
        return path; // nothing of it exists, nothing can lead out
    // Walks from the full path toward shorter prefixes and checks only the longest one that exists
    // or is a link. Example: for a/b/c where only a exists, it tries a/b/c, then a/b, then checks
    // a. If no prefix exists, the path is returned unchecked.
    for (qsizetype kept = parts.size(); kept > 0; --kept) {
        const QFileInfo existing(g_folder + parts.mid(0, kept).join(QLatin1Char('/')));
        // A dangling link does not exist but is a link, so it is not skipped. Its canonical path
        // is empty, which refuses it below.
        if (!existing.exists() && !existing.isSymLink())
            continue;
        const QString real = existing.canonicalFilePath();
        // Needs the folder itself or the folder followed by '/', so a sibling folder "media2" does
        // not pass as being inside "media".
        if (real.isEmpty() ||
            !(real == folder || real.startsWith(folder.endsWith(QLatin1Char('/'))
                                                    ? folder
                                                    : folder + QLatin1Char('/'))))
            return QString();
        break;
    }
    return path;
}

// ---- the questionnaire variables --------------------------------------------------------------

void CreateQuestionnaireVariables()
{
    // Replaces any previous list and destroys its variables; pointers taken from the old list no
    // longer hold.
    g_variables = std::make_unique<std::vector<std::unique_ptr<TVariableQue>>>();
}

void ClearQuestionnaireVariables()
{
    if (g_variables)
        g_variables->clear();
}

TVariableQue &AppendQuestionnaireVariable()
{
    if (!g_variables)
        CreateQuestionnaireVariables();
    // A new variable copies the current questionnaire's font, or the default font when there is no
    // questionnaire.
    const TFuente *font = g_questionnaire ? &g_questionnaire->Font : nullptr;
    g_variables->push_back(std::make_unique<TVariableQue>(font));
    return *g_variables->back();
}

TVariableQue *QuestionnaireVariable(int index)
{
    if (!g_variables || index < 0 || index >= int(g_variables->size()))
        return nullptr;
    return (*g_variables)[std::size_t(index)].get();
}

int QuestionnaireVariableCount()
{
    return g_variables ? int(g_variables->size()) : 0;
}

int IndexOfQuestionnaireVariable(const QString &name)
{
    const int count = QuestionnaireVariableCount();
    for (int i = 0; i < count; ++i) {
        // Not case-sensitive; when names repeat, the first match wins. The pointer cannot be null
        // because i is below the count.
        if (QuestionnaireVariable(i)->NomVar.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {
// The order is the code: code = position + 1, so "Virtual" is 9.
const std::array<QString, 13> &TypeNames()
{
    static const std::array<QString, 13> names = {
        QStringLiteral("Categoría"),     QStringLiteral("Múltiple"),
        QStringLiteral("Numérica métrica"), QStringLiteral("Numérica ordinal"),
        QStringLiteral("Alfanumérica"),  QStringLiteral("Fecha"),
        QStringLiteral("Hora"),          QStringLiteral("Expresión aritmética"),
        QStringLiteral("Virtual"),       QStringLiteral("Fecha/hora"),
        QStringLiteral("Aleatoria"),     QStringLiteral("Imagen"),
        QStringLiteral("Sonido")};
    return names;
}
} // namespace

QString QuestionnaireTypeName(std::int32_t code)
{
    // Only codes 1 to 13 have names; any other code gives the empty text.
    if (code < 1 || code > 13)
        return QString();
    return TypeNames()[std::size_t(code - 1)];
}

std::int32_t QuestionnaireTypeCode(const QString &name)
{
    for (std::size_t i = 0; i < TypeNames().size(); ++i) {
        // Exact, case-sensitive match; a name not in the table gives 0.
        if (TypeNames()[i] == name)
            return std::int32_t(i) + 1;
    }
    return 0;
}

int QuestionnaireCodeCount(int variable)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    // An unknown variable index counts as having no items; the three counts below work the same
    // way.
    return v ? int(v->Codes.size()) : 0;
}

int QuestionnaireJumpCount(int variable)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? int(v->Jumps.size()) : 0;
}

int QuestionnaireFilterCount(int variable)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? int(v->Filters.size()) : 0;
}

int QuestionnaireControlCount(int variable)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? int(v->Controls.size()) : 0;
}

namespace {
// Both indices are checked: the variable by QuestionnaireVariable, the item by ItemAt.
const TCodigoQue *CodeAt(int variable, int code)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? ItemAt(v->Codes, code) : nullptr;
}
const TSaltoQue *JumpAt(int variable, int jump)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? ItemAt(v->Jumps, jump) : nullptr;
}
const TFiltroQue *FilterAt(int variable, int filter)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? ItemAt(v->Filters, filter) : nullptr;
}
const TControlQue *ControlAt(int variable, int control)
{
    const TVariableQue *v = QuestionnaireVariable(variable);
    return v ? ItemAt(v->Controls, control) : nullptr;
}
} // namespace

QString QuestionnaireCodeName(int variable, int code)
{
    const TCodigoQue *item = CodeAt(variable, code);
    return item ? item->NomCod : QString();
}

QString QuestionnaireCodeDefinition(int variable, int code)
{
    const TCodigoQue *item = CodeAt(variable, code);
    return item ? item->DefCod : QString();
}

QString QuestionnaireJumpTarget(int variable, int jump)
{
    const TSaltoQue *item = JumpAt(variable, jump);
    return item ? item->NomVar : QString();
}

QString QuestionnaireJumpCondition(int variable, int jump)
{
    const TSaltoQue *item = JumpAt(variable, jump);
    return item ? item->Condicion : QString();
}

QString QuestionnaireJumpDescription(int variable, int jump)
{
    const TSaltoQue *item = JumpAt(variable, jump);
    return item ? item->Descripcion : QString();
}

QString QuestionnaireFilterTarget(int variable, int filter)
{
    const TFiltroQue *item = FilterAt(variable, filter);
    return item ? item->NomVar : QString();
}

QString QuestionnaireFilterCondition(int variable, int filter)
{
    const TFiltroQue *item = FilterAt(variable, filter);
    return item ? item->Condicion : QString();
}

QString QuestionnaireFilterDescription(int variable, int filter)
{
    const TFiltroQue *item = FilterAt(variable, filter);
    return item ? item->Descripcion : QString();
}

QString QuestionnaireControlCondition(int variable, int control)
{
    const TControlQue *item = ControlAt(variable, control);
    return item ? item->Condicion : QString();
}

QString QuestionnaireControlMessage(int variable, int control)
{
    const TControlQue *item = ControlAt(variable, control);
    return item ? item->Mensaje : QString();
}

bool QuestionnaireControlIsWarning(int variable, int control)
{
    const TControlQue *item = ControlAt(variable, control);
    // A missing control gives false; otherwise the action, after vexaldrin::UpperAsciiLetters,
    // must equal "ADVERTIR".
    return item && vexaldrin::UpperAsciiLetters(item->Accion) == QLatin1String("ADVERTIR");
}

TQuestionnaireScope::TQuestionnaireScope(const QString &name, std::int32_t type)
{
    // The questionnaire comes first, then a fresh empty variable list, which replaces any earlier
    // one.
    CreateQuestionnaire(name, type);
    CreateQuestionnaireVariables();
}

TQuestionnaireScope::~TQuestionnaireScope()
{
    // Variables go before the questionnaire; the list object stays, empty, for the next import.
    ClearQuestionnaireVariables();
    FreeQuestionnaire();
}
