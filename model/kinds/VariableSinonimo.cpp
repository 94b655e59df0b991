// TVariableSinonimo, the synonym: following its target, and its definition record and extension
// block.

#include "model/kinds/VariableSinonimo.h"

#include "model/rules/Codigo.h"
#include "model/study/Estudi.h"
#include "platform/ByteStream.h"

#include <unordered_set>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

// The constructor clears TargetIndex before SetTarget. It then asks for a seventh of the target's
// width by integer division, so a width of 20 gives 2. Finally it copies the current defaults for
// new variables into the seven option bytes, each as 1 or 0.
TVariableSinonimo::TVariableSinonimo(const QString &name, const TVarCellPtr &target)
    : TVariable(name, VarKind::Sinonimo)
{
    TargetIndex = -1;
    SetTarget(target);
    if (const TVariable *variable = target ? target->Variable() : nullptr)
        GrowWidth(variable->Width / 7);
    const TNewVariableDefaults defaults = CurrentVariableDefaults();
    MultOptionA = defaults.MulMitMen ? 1 : 0;
    MultOptionB = defaults.MulBasMen ? 1 : 0;
    MultOptionC = defaults.MulPerBR ? 1 : 0;
    StatOptionA = defaults.EstBasMit ? 1 : 0;
    StatOptionB = defaults.EstBasDes ? 1 : 0;
    StatOptionC = defaults.EstBasBas ? 1 : 0;
    StatOptionD = defaults.EstNom ? 1 : 0;
}

// ---- the target -----------------------------------------------------------------------------

TVarCellPtr TVariableSinonimo::TargetCell() const
{
    // A cell destroyed elsewhere fails to lock, and a cell still alive but detached from the study
    // is also refused. Either way, a removed target reads as no target.
    TVarCellPtr cell = m_target.lock();
    if (!cell || cell->Detached())
        return nullptr;
    return cell;
}

TVariable *TVariableSinonimo::TargetVariable() const
{
    // The set starts with this synonym, so a chain such as A to B to A ends with nullptr. A
    // variable met twice, or a cell without a variable, also ends with nullptr.
    std::unordered_set<const TVariable *> seen{this};
    TVarCellPtr cell = TargetCell();
    while (cell) {
        TVariable *variable = cell->Variable();
        if (!variable || !seen.insert(variable).second)
            return nullptr;
        // Each TCellReference in the chain hands over its own target cell. The first variable that
        // is no reference is the answer.
        const auto *reference = dynamic_cast<const TCellReference *>(variable);
        if (!reference)
            return variable;
        cell = reference->TargetCell();
    }
    return nullptr;
}

void TVariableSinonimo::SetTarget(const TVarCellPtr &target)
{
    // A chain of synonyms that leads back here would have no variable at its end.
    std::unordered_set<const TVariable *> seen;
    // The walk checks the new target before it is kept. Here the starting cell is tested against
    // this synonym itself rather than seeded into the set.
    for (TVarCellPtr cell = target; cell;) {
        const TVariable *variable = cell->Variable();
        if (variable == this || !seen.insert(variable).second) {
            // A refused target leaves the synonym with no target at all, not with its previous
            // one.
            m_target.reset();
            return;
        }
        const auto *reference = dynamic_cast<const TCellReference *>(variable);
        cell = reference ? reference->TargetCell() : nullptr;
    }
    m_target = target;
    const TVariable *variable = target ? target->Variable() : nullptr;
    // The codes are typed after the direct target's variable, which may itself be a synonym.
    // Without codes, or without a variable, nothing is retyped.
    if (variable && Codes())
        Codes()->SetKind(variable->CreationKind());
}

std::uint8_t TVariableSinonimo::GetValueKind() const
{
    // The value kind comes from the variable at the end of the chain.
    const TVariable *variable = TargetVariable();
    return variable ? variable->GetValueKind() : 0;
}

std::uint8_t TVariableSinonimo::GetExprClass() const
{
    const TVariable *variable = TargetVariable();
    return variable ? variable->GetExprClass() : 0;
}

void TVariableSinonimo::Reserved11(std::int32_t a, std::int32_t b)
{
    // The call goes to the end variable; without one it does nothing.
    if (TVariable *variable = TargetVariable())
        variable->Reserved11(a, b);
}

// ---- definition record tail -----------------------------------------------------------------

void TVariableSinonimo::SaveToStream(ByteWriter &stream, bool withData)
{
    // After the base record come the target index, the four special texts, the excluded-code count
    // and its codes, then six option bytes. LoadFromStream reads them in this order; StatOptionD
    // travels in the extension block instead.
    TVariable::SaveToStream(stream, withData);
    std::int32_t index = -1;
    // With no live target, -1 is written.
    if (const TVarCellPtr cell = TargetCell()) {
        // The target's place in the study the synonym belongs to; outside one, the index it has.
        index = TargetIndex;
        if (Study() && cell->Variable())
            index = Study()->IndexOfVariable(cell->Variable()->GetName());
    }
    stream.writeInt32(index);
    stream.writeString(m_nsCodeText);
    stream.writeString(m_ncCodeText);
    stream.writeString(m_filteredCodeText);
    stream.writeString(m_blankCodeText);
    stream.writeInt32(m_excludedCodes.Count());
    for (const std::int32_t code : m_excludedCodes)
        stream.writeInt32(code);
    stream.writeUInt8(StatOptionA);
    stream.writeUInt8(StatOptionB);
    stream.writeUInt8(StatOptionC);
    stream.writeUInt8(MultOptionA);
    stream.writeUInt8(MultOptionB);
    stream.writeUInt8(MultOptionC);
}

void TVariableSinonimo::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariable::LoadFromStream(stream, withData);
    std::int32_t index = -1;
    // A record cut short at the index leaves no target and no index before the error is thrown.
    if (!stream.readInt32(index)) {
        m_target.reset();
        TargetIndex = -1;
        throw EVariableReadError("synonym: target");
    }
    TargetIndex = index;
    // Without a study the target is cleared, while TargetIndex keeps the read index.
    SetTarget(Study() ? Study()->GetVariable(index) : nullptr);

    QString ns;
    QString nc;
    QString filtered;
    QString blank;
    std::int32_t excluded = 0;
    stream.readString(ns);
    stream.readString(nc);
    stream.readString(filtered);
    stream.readString(blank);
    stream.readInt32(excluded);
    // The texts and count are held in locals, so a failed read or a count CanHold refuses for
    // 4-byte entries changes none of them.
    if (!stream.ok() || !stream.CanHold(excluded, 4))
        throw EVariableReadError("synonym: special texts");
    m_nsCodeText = ns;
    m_ncCodeText = nc;
    m_filteredCodeText = filtered;
    m_blankCodeText = blank;
    m_excludedCodes.Clear();
    // Single reads here are not checked one by one; the stream state is checked after the options.
    for (std::int32_t i = 0; i < excluded; ++i) {
        std::int32_t code = 0;
        stream.readInt32(code);
        m_excludedCodes.Add(code);
    }
    for (std::uint8_t *option :
         {&StatOptionA, &StatOptionB, &StatOptionC, &MultOptionA, &MultOptionB, &MultOptionC})
        stream.readUInt8(*option);
    if (!stream.ok())
        throw EVariableReadError("synonym: options");
}

// ---- extension block tail -------------------------------------------------------------------

void TVariableSinonimo::SaveExtension(ByteWriter &stream)
{
    TVariable::SaveExtension(stream);
    // The block is a size of 1 followed by the single byte for StatOptionD.
    stream.writeInt32(1);
    stream.writeUInt8(StatOptionD);
}

void TVariableSinonimo::LoadExtension(ByteReader &stream)
{
    TVariable::LoadExtension(stream);
    std::int32_t size = 0;
    // A missing or non-positive size leaves StatOptionD unchanged. A larger block is read whole
    // and only its first byte is used.
    if (!stream.readInt32(size) || size <= 0)
        return;
    QByteArray block;
    if (stream.readBytes(size, block))
        StatOptionD = static_cast<std::uint8_t>(block.at(0));
}
