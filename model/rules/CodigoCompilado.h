#pragma once

// TCodigoCompilado ("código compilado", compiled code): the bytes of a compiled value list or
// condition, and the base and list of what writes itself into a study file.

#include "model/support/Lists.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// The bytes of one compiled element or list: value lists of codes, conditions of rules, and the
// output of the value compilers. Elements are little-endian and start with a tag byte.
class TCodigoCompilado
{
public:
    // Element tags.
    static constexpr std::uint8_t TagNumber = 0;
    static constexpr std::uint8_t TagList = 1;
    static constexpr std::uint8_t TagRange = 2;
    static constexpr std::uint8_t TagDate = 3;
    static constexpr std::uint8_t TagTime = 4;
    static constexpr std::uint8_t TagDateTime = 5;
    static constexpr std::uint8_t TagText = 6;
    static constexpr std::uint8_t TagName = 8;

    TCodigoCompilado() = default;
    explicit TCodigoCompilado(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    virtual ~TCodigoCompilado() = default;

    const QByteArray &Bytes() const { return m_bytes; }
    void SetBytes(const QByteArray &bytes) { m_bytes = bytes; }
    std::int64_t Size() const { return m_bytes.size(); }
    void ClearBytes() { m_bytes.clear(); }

    // Reads at a byte offset; false (value 0 or empty) when the bytes do not reach that far.
    bool ReadUInt8At(std::int64_t offset, std::uint8_t &value) const;
    bool ReadInt32At(std::int64_t offset, std::int32_t &value) const;
    bool ReadDoubleAt(std::int64_t offset, double &value) const;

    // Elements, for the compilers and the code classes.
    static QByteArray MakeDoubleElement(std::uint8_t tag, double value);
    static QByteArray MakeTextElement(std::uint8_t tag, const QString &text);
    // The double after the tag of a number, date, time or date-and-time element (0 when short).
    static double ElementDouble(const QByteArray &element);
    // The text of a text or name element ("" when damaged).
    static QString ElementText(const QByteArray &element);

protected:
    QByteArray m_bytes;
};

// A compiled object that knows how to write itself into a study file and read itself back: the
// codes of the variables, their rules and the study's calculation bases.
class TCodigoCompiladoConMod : public TCodigoCompilado
{
public:
    TCodigoCompiladoConMod() = default;
    TCodigoCompiladoConMod(const TCodigoCompiladoConMod &) = delete;
    TCodigoCompiladoConMod &operator=(const TCodigoCompiladoConMod &) = delete;

    bool Modified = true;

    virtual void SaveToStream(vexaldrin::ByteWriter &stream) = 0;
    // Throws EVariableReadError on a damaged record.
    virtual void LoadFromStream(vexaldrin::ByteReader &stream) = 0;
    // The element's block of the extension area; may write nothing.
    virtual void SaveExtension(vexaldrin::ByteWriter &stream) = 0;
    virtual void LoadExtension(vexaldrin::ByteReader &stream) = 0;
};

// Owning list of compiled objects with their stream form: an int32 count and the elements in
// order, and an extension area later in the file with one int32-size-prefixed block per element.
class TCodigoCompiladoConModList : public TObjectList<TCodigoCompiladoConMod>
{
public:
    bool Modified = true;

    // Appends the element (a null one is refused); false when the append failed.
    bool Add(std::unique_ptr<TCodigoCompiladoConMod> &&element);
    // EListError out of range.
    void Delete(int index);
    void Clear() override;

    // int32 count, then each element's record.
    virtual void SaveToStream(vexaldrin::ByteWriter &stream);
    // Each descendant makes its own elements. Throws EVariableReadError on a damaged list.
    virtual void LoadFromStream(vexaldrin::ByteReader &stream) = 0;
    // For each element: int32 size and the block it writes (size 0 when it writes nothing).
    void SaveExtensions(vexaldrin::ByteWriter &stream);
    // For each element: int32 size; a block of 1 or more bytes is handed to the element, a size
    // below 1 skips it. Throws EVariableReadError when a size runs past the area.
    virtual void LoadExtensions(vexaldrin::ByteReader &stream);

protected:
    // Elements in the list, not counting empty slots.
    int ElementCount() const;
};
