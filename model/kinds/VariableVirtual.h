#pragma once

// TVariableVirtual, the virtual variable: codes that are conditions over the record, without a
// column of its own.

#include "model/support/Lists.h"
#include "model/kinds/Variable.h"

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

class TCompExpAri;
class TEstudi;

// Special values of a virtual variable's value list.
inline constexpr std::int32_t VirtualFiltered = std::numeric_limits<std::int32_t>::min() + 1;
inline constexpr std::int32_t VirtualNc = std::numeric_limits<std::int32_t>::min() + 2;
inline constexpr std::int32_t VirtualNs = std::numeric_limits<std::int32_t>::min() + 3;
inline constexpr std::int32_t VirtualBlank = std::numeric_limits<std::int32_t>::min() + 4;

// Virtual variable (kind 14): a computed categorical variable without a column. Each code is a
// condition over the record; a record's value is the list of the numbers (from 1) of the codes
// whose condition holds there. It behaves like a multiple-response variable in tables and in
// the mention count.
class TVariableVirtual : public TVariable
{
public:
    // Bound to the study that holds the variable; with no study no condition runs.
    TVariableVirtual(const QString &name, TEstudi *study);
    ~TVariableVirtual() override;

    std::uint8_t MultOptionA = 0;
    std::uint8_t MultOptionB = 0;
    std::uint8_t MultOptionC = 0;

    std::uint8_t GetKind() const override { return VarKind::Virtual; }
    std::uint8_t GetValueKind() const override { return VarKind::Virtual; }
    std::uint8_t GetExprClass() const override { return 9; }
    bool IsEnteredByUser() const override { return false; }
    bool IsInputKind() const override { return false; }
    bool HasStoredValues() const override { return false; }

    // Binds the variable and the code of its conditions to a study.
    void SetStudy(TEstudi *study) override;

    // Code numbers that the study's mention count leaves out.
    TIntegerList &ExcludedCodes() { return m_excludedCodes; }
    const TIntegerList &ExcludedCodes() const { return m_excludedCodes; }
    const TIntegerList *GetExcludedCodes() const override { return &m_excludedCodes; }
    const TIntegerList &FilteredList() const { return m_filteredList; }
    const TIntegerList &NsList() const { return m_nsList; }
    const TIntegerList &NcList() const { return m_ncList; }
    const TIntegerList &BlankList() const { return m_blankList; }
    // Each of the four lists holds just its own special value.
    bool StandardCodes() const { return m_standardCodes; }

    // The numbers (from 1) of the codes whose compiled condition holds on the record (-1: the
    // record being typed). When none holds: [VirtualFiltered] when every code's inputs are
    // filtered (also without codes), else [VirtualNc] when some code's inputs are no answer,
    // else the empty list. A condition that needs the variable's own value, directly or through
    // others, sees [VirtualBlank] there.
    std::unique_ptr<TIntegerList> GetValueList(int record) const;
    std::unique_ptr<TIntegerList> GetCellCodes(int record) const override
    {
        return GetValueList(record);
    }
    // The first number of the value list; VirtualBlank when it is empty.
    std::int32_t GetFirstCode(int record) const;
    // A single special value as its sign, a list equal to a remapped list as that list's sign,
    // any other list as its numbers joined by the list separator (widening the column).
    QString GetValueText(int record) const override;
    // As stored: only the built-in special values become signs.
    QString GetStoredText(int record) const override;
    // Only the display text widens the column.
    void NoteTextShown(const QString &text, bool stored) override;

    bool IsFiltered(int record) const override;
    bool IsNs(int record) const override;
    bool IsNc(int record) const override;
    bool IsBlank(int record) const override;
    bool IsSpecial(int record) const override;
    // The labels of the codes the record holds, joined by the win.ini list separator; for an
    // empty list or a special value, GetValueText.
    QString GetCodeLabels(int record) const override;

    // Parts between list separators: "+", "&", "-" and the empty part (or " ") give the special
    // values, any other part its integer (vexaldrin::EConvertError when it is none); repeated
    // values are kept once.
    static TIntegerList ParseSpecialList(const QString &text);
    // The numbers joined by the list separator; a filtered, don't-know or no-answer value makes
    // the whole text its sign, an empty value ends the text.
    static QString FormatSpecialList(const TIntegerList &list);

    QString GetFilteredCode() const override;
    void SetFilteredCode(const QString &text) override;
    QString GetBlankCode() const override;
    void SetBlankCode(const QString &text) override;
    QString GetNsCode() const override;
    QString GetNcCode() const override;
    void SetNsCode(const QString &text) override;
    void SetNcCode(const QString &text) override;

    // The head of the definition record and the three statistic options; the codes with their
    // conditions travel in the head. The data flag has no effect.
    void LoadFromStream(vexaldrin::ByteReader &stream, bool withData) override;
    void SaveToStream(vexaldrin::ByteWriter &stream, bool withData) override;

private:
    // The compiled code of one condition, loaded from the code's compiled bytes.
    struct TConditionRunner
    {
        QByteArray Bytes;
        std::unique_ptr<TCompExpAri> Compiler;
    };

    std::unique_ptr<TIntegerList> ComputeValueList(int record) const;
    // The runner of code i holding its present bytes; nullptr when they cannot be read.
    TCompExpAri *RunnerFor(int index, const QByteArray &bytes) const;
    // The empty text restores the standard list; a single special value of another answer is
    // refused.
    void SetSpecialList(TIntegerList &list, std::int32_t standard, const QString &text,
                        std::initializer_list<std::int32_t> refused);
    void RecomputeStandardCodes();
    bool IsSpecialAnswer(int record, std::int32_t value, const TIntegerList &remapped) const;

    TIntegerList m_filteredList;
    TIntegerList m_nsList;
    TIntegerList m_ncList;
    TIntegerList m_blankList;
    bool m_standardCodes = true;
    TIntegerList m_excludedCodes;
    mutable std::vector<TConditionRunner> m_runners;
    // Set while the value list of a record is being computed.
    mutable bool m_busy = false;
    // The last list computed, with its record and request (TComputation).
    mutable std::uint64_t m_memoComputation = 0;
    mutable int m_memoRecord = 0;
    mutable TIntegerList m_memoList;
};
