#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

class TIntegerList;

// A value label of a variable: a label plus the values it stands for.
class TCodigo
{
public:
    explicit TCodigo(const QString &label);
    virtual ~TCodigo() = default;

    const QString &GetLabel() const { return m_Label; }
    // Accepted only with 1 to 255 characters.
    void SetLabel(const QString &text);
    virtual QString GetText() const { return QString(); }
    // Compiles the text into the code's values; false (and no change) when it is not valid.
    virtual bool SetText(const QString &) { return false; }
    virtual QString GetClassMarkText() const { return QString(); }

private:
    QString m_Label;
};

// The codes of one variable, typed by the variable's kind, and the named groups of codes.
// Value lists are not compiled yet: the list accepts no code, writes the form of an empty list
// and refuses to read a stored list that holds codes.
class TCodigoList
{
public:
    explicit TCodigoList(std::uint8_t kind) : m_Kind(kind) {}

    bool Modified = true;

    std::uint8_t Kind() const { return m_Kind; }
    void SetKind(std::uint8_t kind) { m_Kind = kind; }

    int Count() const { return static_cast<int>(m_Codes.size()); }
    // The code at i; EListError outside 0..Count-1.
    TCodigo *GetItem(int i) const;
    // The label of code i; EListError outside 0..Count-1.
    QString GetLabel(int i) const;
    bool AddCode(const QString &label, const QString &rangeText);
    // Indexes of the codes holding the value; never null.
    std::unique_ptr<TIntegerList> FindByValue(double x) const;
    std::unique_ptr<TIntegerList> FindByText(const QString &text) const;
    QString GetClassMarkText(int i) const;
    int GroupCount() const { return static_cast<int>(m_GroupNames.size()); }
    void Clear();

    // int32 count + codes, int32 group names count + names, int32 group values count + values.
    void SaveToStream(vexaldrin::ByteWriter &stream);
    // Throws EVariableReadError on a damaged list and on a list that holds codes.
    void LoadFromStream(vexaldrin::ByteReader &stream);
    // One int32-size-prefixed block per code.
    void SaveExtensions(vexaldrin::ByteWriter &stream);
    void LoadExtensions(vexaldrin::ByteReader &stream);

private:
    std::uint8_t m_Kind;
    std::vector<std::unique_ptr<TCodigo>> m_Codes;
    QStringList m_GroupNames;
    std::vector<std::int32_t> m_GroupValues;
};
