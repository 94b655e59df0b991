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
    m_bytes = compiled ? code : QByteArray();
    m_condition = compiled ? text : QString();
    m_compiled = compiled;
    DropKept();
    Modified = true;
    return compiled;
}

void TCodigoVir::SetTextUncompiled(const QString &text)
{
    // The same text again keeps a condition that is held as it was read.
    if (text == m_condition)
        return;
    m_condition = text;
    DropKept();
    Modified = true;
}

void TCodigoVir::DropKept()
{
    m_kept = false;
    m_keptCondition.clear();
    m_keptCode.clear();
}

void TCodigoVir::SaveToStream(ByteWriter &stream)
{
    if (m_kept) {
        // The head writes the code held; for the write-back that is the stored one.
        QByteArray runnable = std::exchange(m_bytes, m_keptCode);
        SaveHead(stream);
        m_bytes = std::move(runnable);
        stream.writeString(m_keptCondition);
    } else {
        SaveHead(stream);
        stream.writeString(TCondicionCompilada::ToInternalForm(m_condition));
    }
    stream.writeBool(m_compiled);
}

void TCodigoVir::LoadFromStream(ByteReader &stream)
{
    LoadHead(stream);
    QString internal;
    bool compiled = false;
    if (!stream.readString(internal) || !stream.readBool(compiled))
        throw EVariableReadError("condition code: condition");
    DropKept();
    m_condition = TCondicionCompilada::FromInternalForm(internal);
    m_compiled = compiled;
    // A condition written without code (kept as read while variables moved) is kept again
    // unless it compiles now: taken for an empty one, the next upkeep would drop it.
    if (!m_bytes.isEmpty() || !m_condition.isEmpty()) {
        // What runs is compiled here from the text, never taken from the file.
        QByteArray code;
        if (!TDeferredConditionCompilation::Active() && !m_condition.isEmpty() &&
            TCondicionCompilada::CompileText(m_condition, false, false, code)) {
            m_bytes = code;
        } else {
            m_kept = true;
            m_keptCondition = internal;
            m_keptCode = std::exchange(m_bytes, QByteArray());
        }
    }
    Modified = false;
}

bool TCodigoVir::CompileKept()
{
    if (!m_kept)
        return !m_bytes.isEmpty();
    QByteArray code;
    if (m_condition.isEmpty() || !TCondicionCompilada::CompileText(m_condition, false, false, code))
        return false;
    m_bytes = code;
    DropKept();
    return true;
}

bool TCodigoVir::SetTextFromFile(const QString &text)
{
    DropKept();
    m_condition = text;
    m_bytes.clear();
    m_compiled = false;
    Modified = true;
    if (text.isEmpty())
        return false;
    m_kept = true;
    m_keptCondition = TCondicionCompilada::ToInternalForm(text);
    m_compiled = CompileKept();
    return m_compiled;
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
