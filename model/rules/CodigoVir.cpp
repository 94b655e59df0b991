// Condition codes and calculation bases: compiling their conditions, and their file records.

#include "model/rules/CodigoVir.h"

#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"

#include <utility>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

// ---- condition codes ------------------------------------------------------------------------

bool TCodigoVir::IsValidText(const QString &text) const
{
    QByteArray code;
    return TCondicionCompilada::CompileText(text, false, false, code);
}

bool TCodigoVir::SetText(const QString &text)
{
    QByteArray code;
    const bool compiled = TCondicionCompilada::CompileText(text, false, false, code);
    m_Bytes = compiled ? code : QByteArray();
    m_Condition = compiled ? text : QString();
    m_Compiled = compiled;
    DropKept();
    Modified = true;
    return compiled;
}

void TCodigoVir::SetTextUncompiled(const QString &text)
{
    // The same text again keeps a condition that is held as it was read.
    if (text == m_Condition)
        return;
    m_Condition = text;
    DropKept();
    Modified = true;
}

void TCodigoVir::DropKept()
{
    m_Kept = false;
    m_KeptCondition.clear();
    m_KeptCode.clear();
}

void TCodigoVir::SaveToStream(ByteWriter &stream)
{
    if (m_Kept) {
        // The head writes the code held; for the write-back that is the stored one.
        QByteArray runnable = std::exchange(m_Bytes, m_KeptCode);
        SaveHead(stream);
        m_Bytes = std::move(runnable);
        stream.writeString(m_KeptCondition);
    } else {
        SaveHead(stream);
        stream.writeString(TCondicionCompilada::ToInternalForm(m_Condition));
    }
    stream.writeBool(m_Compiled);
}

void TCodigoVir::LoadFromStream(ByteReader &stream)
{
    LoadHead(stream);
    QString internal;
    bool compiled = false;
    if (!stream.readString(internal) || !stream.readBool(compiled))
        throw EVariableReadError("condition code: condition");
    DropKept();
    m_Condition = TCondicionCompilada::FromInternalForm(internal);
    m_Compiled = compiled;
    if (!m_Bytes.isEmpty()) {
        // What runs is compiled here from the text, never taken from the file.
        QByteArray code;
        if (!TDeferredConditionCompilation::Active() && !m_Condition.isEmpty() &&
            TCondicionCompilada::CompileText(m_Condition, false, false, code)) {
            m_Bytes = code;
        } else {
            m_Kept = true;
            m_KeptCondition = internal;
            m_KeptCode = std::exchange(m_Bytes, QByteArray());
        }
    }
    Modified = false;
}

bool TCodigoVir::CompileKept()
{
    if (!m_Kept)
        return !m_Bytes.isEmpty();
    QByteArray code;
    if (m_Condition.isEmpty() || !TCondicionCompilada::CompileText(m_Condition, false, false, code))
        return false;
    m_Bytes = code;
    DropKept();
    return true;
}

bool TCodigoVir::SetTextFromFile(const QString &text)
{
    DropKept();
    m_Condition = text;
    m_Bytes.clear();
    m_Compiled = false;
    Modified = true;
    if (text.isEmpty())
        return false;
    m_Kept = true;
    m_KeptCondition = TCondicionCompilada::ToInternalForm(text);
    m_Compiled = CompileKept();
    return m_Compiled;
}

// ---- the base list --------------------------------------------------------------------------

TBase *TBaseList::GetItem(int i) const
{
    TCodigoCompiladoConMod *element = TObjectList::GetItem(i);
    if (!element)
        return nullptr;
    auto *base = dynamic_cast<TBase *>(element);
    if (!base)
        throw EListError(i);
    return base;
}

void TBaseList::LoadFromStream(ByteReader &stream)
{
    // Smallest record: kind byte, empty label, no code, group, empty condition, flag.
    constexpr std::int64_t MinBaseSize = 1 + 4 + 4 + 4 + 4 + 1;
    std::int32_t count = 0;
    if (!stream.readInt32(count) || !stream.CanHold(count, MinBaseSize))
        throw EVariableReadError("bases: count");
    Clear();
    for (std::int32_t i = 0; i < count; ++i) {
        auto base = std::make_unique<TBase>(QString());
        TBase *added = base.get();
        if (!Add(std::move(base)))
            throw EVariableReadError("bases: out of memory");
        std::uint8_t kind = 0;
        if (!stream.readUInt8(kind))
            throw EVariableReadError("bases: kind");
        added->LoadFromStream(stream);
    }
    Modified = false;
}

void TBaseList::LoadExtensions(ByteReader &stream)
{
    try {
        TCodigoCompiladoConModList::LoadExtensions(stream);
    } catch (const EVariableReadError &) {
        // Bases carry no extension data: nothing is lost.
    }
}
