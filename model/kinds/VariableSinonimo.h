#pragma once

// TVariableSinonimo ("sinónimo", synonym): another name for the cell of a target variable.

#include "model/support/Lists.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"

#include <functional>

// Synonym (kind 12): a second name for another variable of the study, its target. It holds no
// values: the study reads and writes its cells through the target. It keeps its own definition
// and its own texts for the special answers. A synonym may have no target (a damaged file, a
// target removed from the study); it then reports value kind 0 and the study reads nothing
// through it.
class TVariableSinonimo : public TVariable, public TCellReference
{
public:
    // target may be nullptr.
    TVariableSinonimo(const QString &name, const TVarCellPtr &target);

    std::uint8_t StatOptionA = 0;
    std::uint8_t StatOptionB = 0;
    std::uint8_t StatOptionC = 0;
    std::uint8_t StatOptionD = 0;
    std::uint8_t MultOptionA = 0;
    std::uint8_t MultOptionB = 0;
    std::uint8_t MultOptionC = 0;
    // Index of the target in the study as last read from a file; the loader points the
    // synonym at it once every variable is read.
    std::int32_t TargetIndex = -1;

    // Code numbers that the study's mention count leaves out.
    TIntegerList &ExcludedCodes() { return m_excludedCodes; }
    const TIntegerList &ExcludedCodes() const { return m_excludedCodes; }
    const TIntegerList *GetExcludedCodes() const override { return &m_excludedCodes; }

    // The target's cell; nullptr when there is none or it has left the study.
    TVarCellPtr TargetCell() const override;
    // The variable the values come from, following synonyms of synonyms; nullptr without a
    // target and for a chain that comes back to itself.
    TVariable *TargetVariable() const;
    // Points the synonym at another cell and types its codes like that variable. A cell whose
    // chain of synonyms leads back to this one is refused: the synonym is left without target.
    void SetTarget(const TVarCellPtr &target);

    std::uint8_t GetKind() const override { return VarKind::Sinonimo; }
    // The target's answers; 0 without a target.
    std::uint8_t GetValueKind() const override;
    std::uint8_t GetExprClass() const override;
    bool IsEnteredByUser() const override { return false; }
    bool IsInputKind() const override { return false; }
    bool HasStoredValues() const override { return false; }
    void Reserved11(std::int32_t a, std::int32_t b) override;

    // The four texts shown for the special answers, kept as given.
    QString GetFilteredCode() const override { return m_filteredCodeText; }
    void SetFilteredCode(const QString &text) override { m_filteredCodeText = text; }
    QString GetBlankCode() const override { return m_blankCodeText; }
    void SetBlankCode(const QString &text) override { m_blankCodeText = text; }
    QString GetNsCode() const override { return m_nsCodeText; }
    QString GetNcCode() const override { return m_ncCodeText; }
    void SetNsCode(const QString &text) override { m_nsCodeText = text; }
    void SetNcCode(const QString &text) override { m_ncCodeText = text; }

    // The target's index is written (-1 without a target); reading points the synonym at the
    // study's variable of the read index when it exists. The data flag has no effect.
    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;
    void LoadExtension(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;

private:
    std::weak_ptr<TVarCell> m_target;
    QString m_nsCodeText = QStringLiteral("+");
    QString m_ncCodeText = QStringLiteral("&");
    QString m_filteredCodeText = QStringLiteral("-");
    QString m_blankCodeText;
    TIntegerList m_excludedCodes;
};
