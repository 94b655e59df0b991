#pragma once

#include <cstdint>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// The jump and filter rules of a variable. Conditions are not compiled yet: the list holds no
// rule, writes the form of an empty list and refuses to read a stored list that holds rules.
class TSaltoList
{
public:
    explicit TSaltoList(std::uint8_t ownerKind) : m_OwnerKind(ownerKind) {}

    bool Modified = true;
    std::uint8_t OwnerKind() const { return m_OwnerKind; }
    int Count() const { return 0; }

    // int32 count, then each rule.
    void SaveToStream(vexaldrin::ByteWriter &stream);
    // Throws EVariableReadError on a damaged list and on a list that holds rules.
    void LoadFromStream(vexaldrin::ByteReader &stream);
    // One int32-size-prefixed block per rule.
    void SaveExtensions(vexaldrin::ByteWriter &stream);
    void LoadExtensions(vexaldrin::ByteReader &stream);

private:
    std::uint8_t m_OwnerKind;
};

// The validation controls of a variable; held like the jump rules.
class TControlList
{
public:
    explicit TControlList(std::uint8_t ownerKind) : m_OwnerKind(ownerKind) {}

    bool Modified = true;
    std::uint8_t OwnerKind() const { return m_OwnerKind; }
    int Count() const { return 0; }

    void SaveToStream(vexaldrin::ByteWriter &stream);
    void LoadFromStream(vexaldrin::ByteReader &stream);
    void SaveExtensions(vexaldrin::ByteWriter &stream);
    void LoadExtensions(vexaldrin::ByteReader &stream);

private:
    std::uint8_t m_OwnerKind;
};
