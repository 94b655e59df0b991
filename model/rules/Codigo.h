#pragma once

// TCodigo ("código", code), a variable's value label and the values it stands for, in its kinds
// for naturals, reals, texts, dates and times, and TCodigoList, a variable's codes.

#include "model/rules/CodigoCompilado.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

class TCompilaElem;
class TDoubleList;
class TIntegerList;

// A value label of a variable: a label plus the values it stands for, held as a compiled value
// list (tag 1, int32 count, range items).
//
// Record in a study file: kind byte, int32-length label (followed by one character 160 when
// the label flag is off), int32 size + compiled bytes, int32 code group, then what the class
// adds (the value codes: one double).
class TCodigo : public TCodigoCompiladoConMod
{
public:
    explicit TCodigo(const QString &label);

    const QString &GetLabel() const { return m_label; }
    // Accepted only with 1 to 255 characters once trailing characters 160 are dropped: that
    // character marks the label flag in a study file and cannot end a label.
    void SetLabel(const QString &text);
    // Set by an accepted label, cleared when the code is written or read.
    bool LabelChanged = false;
    bool GetLabelFlag() const { return m_labelFlag; }
    void SetLabelFlag(bool flag) { m_labelFlag = flag; }
    // Index of the code's group in its list, -1 for none.
    int CodeGroup() const { return m_codeGroup; }
    void SetCodeGroup(int group) { m_codeGroup = group; }
    // The double a value code carries after its record.
    double ExtraValue() const { return m_extra; }

    // 0 natural, 1 real, 2 text, 3 date, 4 time, 5 date and time, 6 condition.
    virtual std::uint8_t GetKind() const = 0;
    // The values as the user writes them, ranges joined by the win.ini list separator.
    virtual QString GetText() const = 0;
    // The text compiles as a whole list with the class's compiler.
    virtual bool IsValidText(const QString &text) const;
    // Compiles the text into the code's values; false (and no change) when it is not valid.
    virtual bool SetText(const QString &text);
    // Ranges of the compiled list; 0 when the code has no values.
    virtual int RangeCount() const;
    // The text of the low or high bound of range i (from 0); "" for an open bound or a bad i.
    virtual QString GetBoundText(int i, bool low) const = 0;

    void SaveToStream(vexaldrin::ByteWriter &stream) override;
    // Reads the record after its kind byte (the list reads that to choose the class). Throws
    // EVariableReadError on a damaged record.
    void LoadFromStream(vexaldrin::ByteReader &stream) override;
    // Codes have no extension data.
    void SaveExtension(vexaldrin::ByteWriter &) override {}
    void LoadExtension(vexaldrin::ByteReader &) override {}

protected:
    // The compiler of the class's value type on the text, nullptr for codes that have none.
    virtual std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const;
    // Whether compiled bytes read from a file have the shape the class reads.
    virtual bool IsWellFormed(const QByteArray &bytes) const = 0;
    // The record's kind byte, label, values and group, and their reading after the kind byte.
    void SaveHead(vexaldrin::ByteWriter &stream);
    void LoadHead(vexaldrin::ByteReader &stream);

    double m_extra = -1e300;

private:
    bool Compile(const QString &text, QByteArray &bytes) const;

    QString m_label;
    bool m_labelFlag = true;
    int m_codeGroup = -1;
};

// Codes whose values are doubles at fixed places: range i starts at byte 5 + 19 * i, its low
// double at + 2 and its high double at + 11.
class TCodigoDoubles : public TCodigo
{
public:
    using TCodigo::TCodigo;

    // The low or high bound of range i (0 for a bad i).
    double GetBound(int i, bool low) const;
    // Some range holds x (low <= x <= high, a bound taken as equal within FloatEquals).
    bool Contains(double x) const;

protected:
    bool IsWellFormed(const QByteArray &bytes) const override;
    // Where a value or bound stands in the order the ranges are tested in.
    virtual double OrderOf(double value) const { return value; }
};

// Numeric codes.
class TCodigoNum : public TCodigoDoubles
{
public:
    using TCodigoDoubles::TCodigoDoubles;

    // Numbers as "0.######", an open bound as nothing.
    QString GetText() const override;
    QString GetBoundText(int i, bool low) const override;
};

// Codes of categorical and multiple-response variables: naturals; the double they carry is the
// class mark, -1.69e308 for none.
class TCodigoNat : public TCodigoNum
{
public:
    explicit TCodigoNat(const QString &label);
    std::uint8_t GetKind() const override { return 0; }
    // "" without a class mark, else the mark as "#0.##".
    QString GetClassMarkText() const;

protected:
    std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const override;
};

class TCodigoReal : public TCodigoNum
{
public:
    using TCodigoNum::TCodigoNum;
    std::uint8_t GetKind() const override { return 1; }

protected:
    std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const override;
};

// Codes of text variables: ranges of texts compared byte by byte.
class TCodigoAlf : public TCodigo
{
public:
    using TCodigo::TCodigo;
    std::uint8_t GetKind() const override { return 2; }
    // Each bound between double quotes.
    QString GetText() const override;
    QString GetBoundText(int i, bool low) const override;
    // Some range holds the text (low <= text <= high by Windows-1252 bytes).
    bool Contains(const QString &text) const;

protected:
    std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const override;
    bool IsWellFormed(const QByteArray &bytes) const override;

private:
    // The ranges of the compiled list, read in order.
    std::vector<std::pair<QString, QString>> Ranges() const;
};

// Date and time codes.
class TCodigoTie : public TCodigoDoubles
{
public:
    using TCodigoDoubles::TCodigoDoubles;

protected:
    // Date-times before the origin are held as the day minus the time of day: ranges order
    // them by the moment they stand for.
    double OrderOf(double value) const override;
};

class TCodigoFecha : public TCodigoTie
{
public:
    using TCodigoTie::TCodigoTie;
    std::uint8_t GetKind() const override { return 3; }
    // Dates in the short date format; in a range the open bounds as nothing.
    QString GetText() const override;
    QString GetBoundText(int i, bool low) const override;

protected:
    std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const override;
};

class TCodigoHora : public TCodigoTie
{
public:
    using TCodigoTie::TCodigoTie;
    std::uint8_t GetKind() const override { return 4; }
    // Times as "hh:mm:ss"; the open bounds show as 00:00:00 and 23:59:59.
    QString GetText() const override;
    QString GetBoundText(int i, bool low) const override;

protected:
    std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const override;
};

class TCodigoFechaHora : public TCodigoTie
{
public:
    using TCodigoTie::TCodigoTie;
    std::uint8_t GetKind() const override { return 5; }
    // Each bound as date, list separator, time; an open bound as nothing.
    QString GetText() const override;
    QString GetBoundText(int i, bool low) const override;

protected:
    std::unique_ptr<TCompilaElem> MakeCompiler(const QString &text) const override;
};

// The codes of one variable, typed by the variable's kind, and the named groups of codes.
//
// Stream form: int32 count and the code records, int32 count and the group names (int32 length
// + bytes each), int32 count and the group values. The extension area holds one empty block per
// code.
class TCodigoList : public TCodigoCompiladoConModList
{
public:
    explicit TCodigoList(std::uint8_t kind) : m_kind(kind) {}
    ~TCodigoList() override;

    std::uint8_t Kind() const { return m_kind; }
    void SetKind(std::uint8_t kind) { m_kind = kind; }

    // The code at i; EListError outside 0..Count-1 or for an element that is not a code.
    TCodigo *GetItem(int i) const override;
    // The label of code i; EListError outside 0..Count-1.
    QString GetLabel(int i) const;

    // A new code of the kind's class with the label and values; false (and nothing added) for
    // a kind without codes or values that do not compile.
    bool AddCode(const QString &label, const QString &rangeText);
    // Indexes of the codes holding the value, ascending; never null.
    std::unique_ptr<TIntegerList> FindByValue(double x) const;
    // Indexes of the codes holding the value written as text; never null. A text that is not a
    // number or a date of the kind throws vexaldrin::EConvertError when there are codes to test
    // (for a virtual variable always).
    std::unique_ptr<TIntegerList> FindByText(const QString &text) const;
    // Low and high of every range of code i (numeric, date and time kinds; else empty).
    std::unique_ptr<TDoubleList> GetBounds(int i) const;
    // The class mark of code i of a categorical variable; "" otherwise.
    QString GetClassMarkText(int i) const;

    // Groups of codes. AddGroup gives the new group's index.
    int AddGroup(const QString &name, int value);
    int GroupCount() const { return static_cast<int>(m_groupNames.size()); }
    QString GetGroupName(int i) const;      // "" out of range
    int GetGroupValue(int i) const;         // -2 out of range
    void SetCodeGroup(int code, int group); // ignored unless code and group exist (group < 0 ok)
    int GetCodeGroup(int code) const;       // -1 out of range

    // Frees the codes and empties both group lists.
    void Clear() override;

    void SaveToStream(vexaldrin::ByteWriter &stream) override;
    // Replaces the codes and groups. Throws EVariableReadError on a damaged list.
    void LoadFromStream(vexaldrin::ByteReader &stream) override;

private:
    // The kind byte without its top bit.
    int KindNumber() const { return m_kind & 0x7F; }

    std::uint8_t m_kind;
    QStringList m_groupNames;
    std::vector<std::int32_t> m_groupValues;
};
