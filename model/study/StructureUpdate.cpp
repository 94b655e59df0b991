// Comparing and copying variable definitions between two studies.

#include "model/study/StructureUpdate.h"

#include "model/study/Estudi.h"
#include "model/study/EstudiNotices.h"

#include "model/support/BarPro.h"
#include "model/rules/Codigo.h"
#include "model/study/CurrentStudy.h"
#include "model/support/Lists.h"
#include "model/support/MemoInfo.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/rules/Rang.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "platform/ByteStream.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"

#include <QScopeGuard>
#include <QStringList>

#include <memory>
#include <type_traits>

using vexaldrin::Translate;

namespace {

// Appends the caption when the two values differ.
template <class Value>
void Compare(QStringList &lines, const QString &caption, const Value &a, const Value &b)
{
    // Only operator== is used, so any value type with equality works. The line holds the caption
    // alone, without either value, and there is one line per differing field.
    if (!(a == b))
        lines << caption;
}

// Adds a space and the zero-based position to the caption; for example, ("Nombre rango", 2) gives
// "Nombre rango 2".
QString Numbered(const QString &caption, int n)
{
    return caption + QLatin1Char(' ') + QString::number(n);
}

// Compares two rule lists position by position. Different counts give the single count caption and
// no per-rule lines. Equal counts give one line for each differing condition and, for TSaltoList
// only, each differing target.
template <class List>
void CompareRules(QStringList &lines, const List *a, const List *b, const QString &countCaption,
                  const QString &targetCaption, const QString &conditionCaption)
{
    // A null list counts as empty, so a null list and an empty list compare equal. With a count of
    // zero the loop below never touches either pointer.
    const int countA = a ? a->Count() : 0;
    const int countB = b ? b->Count() : 0;
    if (countA != countB) {
        lines << countCaption;
        return;
    }
    // Reached only with equal counts, so any position is valid in both lists. A count above zero
    // means neither pointer is null.
    for (int n = 0; n < countA; ++n) {
        const auto *ruleA = a->GetItem(n);
        const auto *ruleB = b->GetItem(n);
        // This is resolved at compile time: other list types never reach Target(), so they need
        // not have it, and their target caption is ignored.
        if constexpr (std::is_same_v<List, TSaltoList>) {
            if (ruleA->Target() != ruleB->Target())
                lines << Numbered(targetCaption, n);
        }
        if (ruleA->Condition() != ruleB->Condition())
            lines << Numbered(conditionCaption, n);
    }
}

// The position of the cell in the study's list, -1 when it is not there.
int IndexOfCellIn(const TEstudi &study, const TVarCell &cell)
{
    // Matches by the cell's address, not by name, so a renamed variable is still found. This is a
    // linear scan over the study's list.
    for (int i = 0; i < study.VariableCount(); ++i)
        if (study.GetVariable(i).get() == &cell)
            return i;
    return -1;
}

} // namespace

// Appends a header line and then one caption per differing property of the two definitions. It
// returns true when at least one difference was found; otherwise the header is taken back and
// lines ends as it started.
bool TEstudi::ListVariableDifferences(const TVariable &varA, const TVariable &varB,
                                      QStringList &lines) const
{
    lines << LoadMessageText(MessageId::DifferencesBetween) + QLatin1Char(' ') + varA.GetName() +
                 QStringLiteral(" - ") + varB.GetName() + QStringLiteral(" :");
    // The size just after the header. An unchanged size at the end means no caption was added.
    const qsizetype remembered = lines.size();
    const TVariable &a = varA;
    const TVariable &b = varB;

    Compare(lines, Translate(QStringLiteral("Nombre")), a.GetName(), b.GetName());
    Compare(lines, Translate(QStringLiteral("Tipo")), a.GetKind(), b.GetKind());
    Compare(lines, Translate(QStringLiteral("Texto extra")), a.GetLabel(), b.GetLabel());
    Compare(lines, Translate(QStringLiteral("Campo grabación")), a.RecordingField,
            b.RecordingField);
    Compare(lines, Translate(QStringLiteral("Señal sonora")), a.Beep, b.Beep);
    Compare(lines, Translate(QStringLiteral("Valor por defecto")), a.GetDefaultValue(),
            b.GetDefaultValue());
    Compare(lines, Translate(QStringLiteral("Valor guión")), a.GetFilteredCode(),
            b.GetFilteredCode());
    Compare(lines, Translate(QStringLiteral("Valor Ns")), a.GetNsCode(), b.GetNsCode());
    Compare(lines, Translate(QStringLiteral("Valor Nc")), a.GetNcCode(), b.GetNcCode());
    Compare(lines, Translate(QStringLiteral("Valor vacío")), a.GetBlankCode(), b.GetBlankCode());
    Compare(lines, Translate(QStringLiteral("Valores")), a.GetValuesText(), b.GetValuesText());
    Compare(lines, Translate(QStringLiteral("Longitud 1")), a.Length1, b.Length1);
    Compare(lines, Translate(QStringLiteral("Longitud 2")), a.GetDecimals(), b.GetDecimals());
    Compare(lines, Translate(QStringLiteral("Texto no definido")), a.UndefinedText,
            b.UndefinedText);
    Compare(lines, Translate(QStringLiteral("Texto no sabe")), a.NsText, b.NsText);
    Compare(lines, Translate(QStringLiteral("Texto no contesta")), a.NcText, b.NcText);
    Compare(lines, Translate(QStringLiteral("Texto guión")), a.FilteredText, b.FilteredText);
    Compare(lines, Translate(QStringLiteral("Texto agrup. especial")), a.SpecialGroupText,
            b.SpecialGroupText);
    Compare(lines, Translate(QStringLiteral("Alias")), a.Alias, b.Alias);
    Compare(lines, Translate(QStringLiteral("Bloque grabación")), a.RecordingBlock,
            b.RecordingBlock);
    Compare(lines, Translate(QStringLiteral("Decimales estadísticos")), a.StatDecimals,
            b.StatDecimals);
    Compare(lines, Translate(QStringLiteral("Decimales porcentajes")), a.PercentDecimals,
            b.PercentDecimals);
    Compare(lines, Translate(QStringLiteral("Marca cambio página")), a.PageBreak, b.PageBreak);
    // A different number of bases gives one count line. With equal counts, each differing position
    // adds another unnumbered "Bases de cálculo" line, so that caption can repeat.
    if (a.BaseCount() != b.BaseCount()) {
        lines << Translate(QStringLiteral("número bases de cálculo"));
    } else {
        for (int n = 0; n < a.BaseCount(); ++n)
            if (a.Bases()->Get(n) != b.Bases()->Get(n))
                lines << Translate(QStringLiteral("Bases de cálculo"));
    }
    Compare(lines, Translate(QStringLiteral("Variable ponderación")), a.WeightingIndex,
            b.WeightingIndex);
    Compare(lines, Translate(QStringLiteral("Ponderada")), a.Weighted, b.Weighted);
    Compare(lines, Translate(QStringLiteral("Ancho")), a.Width, b.Width);
    Compare(lines, Translate(QStringLiteral("Tipo grabación")), a.RecordingType, b.RecordingType);
    Compare(lines, Translate(QStringLiteral("Tipo exportación")), a.ExportType, b.ExportType);
    Compare(lines, Translate(QStringLiteral("Valor por defecto cte.")), a.ConstantDefault,
            b.ConstantDefault);
    Compare(lines, Translate(QStringLiteral("Columna inicial")), a.FirstColumn, b.FirstColumn);
    Compare(lines, Translate(QStringLiteral("Columna final")), a.LastColumn, b.LastColumn);
    Compare(lines, Translate(QStringLiteral("Mostrar col. sin inf.")), a.ShowEmptyColumns,
            b.ShowEmptyColumns);
    Compare(lines, Translate(QStringLiteral("Mostrar fil. sin inf.")), a.ShowEmptyRows,
            b.ShowEmptyRows);
    Compare(lines, Translate(QStringLiteral("Mostrar bases sin inf.")), a.ShowEmptyBases,
            b.ShowEmptyBases);
    Compare(lines,
            Translate(
                QStringLiteral("Mostrar mínimo número de registros en columnas para las tablas.")),
            a.MinColumnRecords, b.MinColumnRecords);
    Compare(
        lines,
        Translate(QStringLiteral("Mostrar mínimo número de registros en filas para las tablas")),
        a.MinRowRecords, b.MinRowRecords);
    Compare(lines,
            Translate(
                QStringLiteral("Mostrar mínimo número de registros en las bases para las tablas.")),
            a.MinBaseRecords, b.MinBaseRecords);
    Compare(lines, Translate(QStringLiteral("Mostrar nombre var.")), a.ShowName, b.ShowName);
    Compare(lines, Translate(QStringLiteral("Mostrar texto extra")), a.ShowLabel, b.ShowLabel);
    Compare(lines, Translate(QStringLiteral("Mostrar inf. bases espec.")), a.ShowSpecialBasesInfo,
            b.ShowSpecialBasesInfo);
    Compare(lines, Translate(QStringLiteral("Agrupar especiales")), a.GroupSpecials,
            b.GroupSpecials);
    Compare(lines, Translate(QStringLiteral("Grupos de códigos")), a.CodeGroups, b.CodeGroups);
    Compare(lines, Translate(QStringLiteral("No sabe fuera de la base")), a.NsOutsideBase,
            b.NsOutsideBase);
    Compare(lines, Translate(QStringLiteral("No contesta fuera base")), a.NcOutsideBase,
            b.NcOutsideBase);
    Compare(lines, Translate(QStringLiteral("Guión fuera base")), a.FilteredOutsideBase,
            b.FilteredOutsideBase);
    Compare(lines, Translate(QStringLiteral("No definido fuera base")), a.UndefinedOutsideBase,
            b.UndefinedOutsideBase);
    Compare(lines, Translate(QStringLiteral("Mostrar no sabe columnas")), a.ShowNsColumns,
            b.ShowNsColumns);
    Compare(lines, Translate(QStringLiteral("Mostrar no sabe filas")), a.ShowNsRows, b.ShowNsRows);
    Compare(lines, Translate(QStringLiteral("Mostrar no contesta columnas")), a.ShowNcColumns,
            b.ShowNcColumns);
    Compare(lines, Translate(QStringLiteral("Mostrar no contesta filas")), a.ShowNcRows,
            b.ShowNcRows);
    Compare(lines, Translate(QStringLiteral("Mostrar guión columnas")), a.ShowFilteredColumns,
            b.ShowFilteredColumns);
    Compare(lines, Translate(QStringLiteral("Mostrar guión filas")), a.ShowFilteredRows,
            b.ShowFilteredRows);
    Compare(lines, Translate(QStringLiteral("Mostrar no def. columnas")), a.ShowUndefinedColumns,
            b.ShowUndefinedColumns);
    Compare(lines, Translate(QStringLiteral("Mostrar no def. filas")), a.ShowUndefinedRows,
            b.ShowUndefinedRows);
    Compare(lines, Translate(QStringLiteral("Calcular frec. no cod.")), a.FrequenciesOfUncoded,
            b.FrequenciesOfUncoded);
    Compare(lines, Translate(QStringLiteral("Calcular est. no cod.")), a.StatisticsOfUncoded,
            b.StatisticsOfUncoded);

    // Range and code captions are numbered by position only when the counts match. A count
    // mismatch gives one line and skips the per-item checks.
    if (a.RangeCount() != b.RangeCount()) {
        lines << Translate(QStringLiteral("nº rangos"));
    } else {
        for (int n = 0; n < a.RangeCount(); ++n) {
            if (a.GetRangeName(n) != b.GetRangeName(n))
                lines << Numbered(Translate(QStringLiteral("Nombre rango")), n);
            if (a.GetRangeText(n) != b.GetRangeText(n))
                lines << Numbered(Translate(QStringLiteral("Definición rango")), n);
        }
    }

    if (a.CodeCount() != b.CodeCount()) {
        lines << Translate(QStringLiteral("número códigos"));
    } else {
        for (int n = 0; n < a.CodeCount(); ++n) {
            if (a.GetCodeLabel(n) != b.GetCodeLabel(n))
                lines << Numbered(Translate(QStringLiteral("Nombre código")), n);
            if (a.GetCodeText(n) != b.GetCodeText(n))
                lines << Numbered(Translate(QStringLiteral("Definición código")), n);
            if (a.GetCodeClassMark(n) != b.GetCodeClassMark(n))
                lines << Numbered(Translate(QStringLiteral("Marca de clase")), n);
        }
    }

    // The enter value, jumps, filters and controls are compared only when both definitions are
    // TVariableFisica. If either one is not, these checks are skipped without a line.
    const auto *storedA = dynamic_cast<const TVariableFisica *>(&a);
    const auto *storedB = dynamic_cast<const TVariableFisica *>(&b);
    if (storedA && storedB) {
        Compare(lines, Translate(QStringLiteral("Valor de Intro")), storedA->GetEnterValue(),
                storedB->GetEnterValue());
        CompareRules(lines, storedA->Jumps(), storedB->Jumps(),
                     Translate(QStringLiteral("nº saltos")),
                     Translate(QStringLiteral("Variable salto")),
                     Translate(QStringLiteral("Condición salto")));
        CompareRules(lines, storedA->Filters(), storedB->Filters(),
                     Translate(QStringLiteral("nº filtros")),
                     Translate(QStringLiteral("Variable salto")),
                     Translate(QStringLiteral("Condición salto")));
        // The empty target caption is never used unless the controls list is a TSaltoList.
        CompareRules(lines, storedA->Controls(), storedB->Controls(),
                     Translate(QStringLiteral("número controles")), QString(),
                     Translate(QStringLiteral("Condición control")));
    }

    // Example: two identical definitions leave only the header, which is removed here, and the
    // result is false.
    if (lines.size() == remembered) {
        lines.removeLast();
        return false;
    }
    return true;
}

// Copies the source definition over the target's through a serialized record, converting the
// target's kind first if needed. It returns silently when the target cell is not in this study or
// either cell has no variable. withData decides whether the records travel with the definition.
void TEstudi::CopyVariableDefinition(const TVarCell &source, const TVarCell &target,
                                     bool withData)
{
    // The target is found by its cell: names change while definitions are copied, and a kind
    // change keeps the cell.
    const int index = IndexOfCellIn(*this, target);
    TVariable *from = source.Variable();
    if (index < 0 || !from || !target.Variable())
        return;
    // Keeps this study current for the rest of the call, while the kind is converted and the
    // record is read.
    const TCurrentStudyScope current(this);
    if (from->GetKind() != target.Variable()->GetKind()) {
        ChangeVariableKind(index, from->GetKind(), false, true, false);
        // A kind the converters refuse leaves the definition as it is.
        if (!target.Variable() || target.Variable()->GetKind() != from->GetKind())
            return;
    }
    // The source is written once into memory. The same bytes serve both the trial read and the
    // real read below.
    vexaldrin::ByteWriter writer;
    from->SaveToStream(writer, withData);
    // Read into a scratch variable first, so that a record that does not read back leaves the
    // target as it was.
    try {
        // The scratch variable is built with the source's kind and name. If the factory gives
        // nothing, the target is left untouched.
        std::unique_ptr<TVariable> scratch = MakeVariable(from->GetKind(), from->GetName());
        if (!scratch)
            return;
        vexaldrin::ByteReader check(writer.data());
        scratch->LoadFromStream(check, withData);
    } catch (const std::exception &) {
        return;
    }
    // Observers hear of the replacement only after the trial read succeeded. The scope guard then
    // sends VariableReplaced on every exit from here on, including an exception from the load.
    Notify(&TStudyObserver::VariableAboutToBeReplaced, index);
    const auto done = qScopeGuard([&] { Notify(&TStudyObserver::VariableReplaced, index); });
    // A fresh reader starts at the first byte again; the trial reader was left at the end of the
    // record.
    vexaldrin::ByteReader reader(writer.data());
    try {
        target.Variable()->LoadFromStream(reader, withData);
    } catch (const std::exception &) {
        // Cannot happen once the scratch copy read it.
    }
    // The structure is marked changed even when the load below threw and was swallowed.
    NoteStructureChanged();
}

// The other study is opened into its own object, compared with this study position by position,
// and its definitions are copied over after the user confirms. Records are never copied.
bool UpdateVariableStructure(TEstudi &study, const QString &otherFileName)
{
    // Created before the scope guard, so it is destroyed after the guard has made this study
    // current again.
    auto other = std::make_unique<TEstudi>();
    // Declared after the other study, so that the study is current again before that is freed.
    const TCurrentStudyScope current(&study);
    bool opened = false;
    try {
        // An exception while opening is treated the same as a failed open.
        opened = other->Open(otherFileName, false, false);
    } catch (const std::exception &) {
        opened = false;
    }
    // Makes this study current again right after the open attempt, before any message, comparison
    // or copy.
    SetCurrentStudy(&study);
    if (!opened) {
        ShowErrorBox(LoadMessageText(MessageId::CannotLoadStudy),
                     LoadMessageText(MessageId::LoadCaption));
        return false;
    }
    // Everything below pairs variables by position, so the counts must match. For example, 40
    // against 41 gives an error box, and nothing is compared or copied.
    const int count = study.VariableCount();
    if (other->VariableCount() != count) {
        ShowErrorBox(LoadMessageText(MessageId::VariableCountDiffers),
                     LoadMessageText(MessageId::CheckCaption));
        return false;
    }

    QStringList lines;
    {
        // The progress bar lives only in this block, so it is closed before the memo appears.
        TBarProGuard progress(LoadMessageText(MessageId::DifferencesCaption), count);
        for (int i = 0; i < count; ++i) {
            // A blank line follows each variable that had differences, separating the blocks in
            // the memo.
            if (study.ListVariableDifferences(*study.VariableAt(i), *other->VariableAt(i), lines))
                lines << QString();
            TformBarPro::StepIt();
        }
    }
    // The memo appears only when some pair differs, but the Yes/No question below is asked in
    // either case.
    if (!lines.isEmpty())
        ShowInformationMemo(lines);

    // Any answer other than Yes returns false and leaves the study as it was.
    if (AskYesNo(LoadMessageText(MessageId::ReplaceDefinitionsQuestion),
                 LoadMessageText(MessageId::ReplaceCaption)) != vexaldrin::IdYes)
        return false;
    {
        TBarProGuard progress(LoadMessageText(MessageId::CopyingVariables), count);
        for (int i = 0; i < count; ++i) {
            // Pairs are taken by position. withData is false, so this study keeps its own records,
            // and a null cell on either side is skipped.
            const TVarCellPtr source = other->GetVariable(i);
            const TVarCellPtr target = study.GetVariable(i);
            if (source && target)
                study.CopyVariableDefinition(*source, *target, false);
            TformBarPro::StepIt();
        }
    }
    // Compiled code of the old definitions names variables that have changed.
    study.RecompileAllExpressions(false);
    // Set even when individual copies bailed out early, such as on a refused kind conversion.
    study.SetModified(true);
    return true;
}
