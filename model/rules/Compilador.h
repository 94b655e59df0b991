#pragma once

// TCompilador ("compilador", compiler) and its family: small compilers of typed value lists,
// dates, times and variable names into compiled elements.

#include "model/rules/CodigoCompilado.h"
#include "model/support/Info.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// Small recursive-descent compilers of typed value lists ("1_3;5", "\"A\"_\"C\"", dates, times)
// into the element form of TCodigoCompilado, and of variable names. None skips blanks: only the
// blanks around the whole text are dropped. A failed construct puts the cursor back where the
// construct began; nothing is raised.
class TCompilador : public TCodigoCompilado
{
public:
    // The separators are those of win.ini at creation; start is the 1-based first position.
    TCompilador(const QString &text, int start);

    // Compiles at the cursor; on success the bytes are the compiled form.
    virtual bool Compile() = 0;

    // The character under the cursor is c: step over it.
    bool Match(QChar c);
    // The cursor is past the last character.
    bool AtEnd() const;
    int Cursor() const { return m_cursor; }
    const QString &SourceText() const { return m_text; }

protected:
    // The character under the cursor is c (the cursor stays).
    bool Next(QChar c) const;

    QChar m_dateSeparator;
    QChar m_timeSeparator;
    QChar m_decimalSeparator;
    QChar m_listSeparator;
    QString m_dateOrder;
    const QChar m_rangeChar = QLatin1Char('_');
    const QChar m_quote = QLatin1Char('"');
    QString m_text;
    int m_cursor = 1;

private:
    TCompilador(const QString &text, int start, const TInfo::TSeparators &separators);
};

// Compiler of one value type: single values, ranges "a_b", "_b", "a_" and lists of them.
class TCompilaElem : public TCompilador
{
public:
    using TCompilador::TCompilador;

    // One value; the bytes become that element.
    bool Compile() override;
    // One literal of the type at the cursor, as an element.
    virtual bool CompileValue(QByteArray &element) = 0;
    // The type's open upper and lower bounds, as elements.
    virtual QByteArray MaxValue() const = 0;
    virtual QByteArray MinValue() const = 0;
    // low <= high.
    virtual bool InOrder(const QByteArray &low, const QByteArray &high) const = 0;

    // One range item: tag 2, the low element, the high element (a single value a is a..a).
    bool CompileItem(QByteArray &item);
    // A whole list into the bytes: tag 1, int32 count, the items. At least one item; the items
    // are joined by the list separator, and a final separator is not part of the list.
    bool CompileList(int &count);
};

// One or more digits, as a number element.
class TCompilaNatural : public TCompilaElem
{
public:
    using TCompilaElem::TCompilaElem;

    bool CompileValue(QByteArray &element) override;
    QByteArray MaxValue() const override; // 1e300
    QByteArray MinValue() const override; // -1e300
    bool InOrder(const QByteArray &low, const QByteArray &high) const override;

    // 0-9 for the digit under the cursor (stepping over it), -1 when there is none.
    int ReadDigit();
    static QByteArray MakeNumber(double value);

protected:
    // One or more digits; false also for a run too long for a double.
    bool ReadNatural(double &value);
};

// An optional "-" and a natural.
class TCompilaEntero : public TCompilaNatural
{
public:
    using TCompilaNatural::TCompilaNatural;
    bool CompileValue(QByteArray &element) override;
};

// An optional "-", an integer part, then optionally the decimal separator and a fraction.
class TCompilaReal : public TCompilaEntero
{
public:
    using TCompilaEntero::TCompilaEntero;
    bool CompileValue(QByteArray &element) override;
};

// A text between double quotes (none inside); the bounds compare byte by byte.
class TCompilaCadCar : public TCompilaElem
{
public:
    using TCompilaElem::TCompilaElem;

    bool CompileValue(QByteArray &element) override;
    QByteArray MaxValue() const override; // the text of byte 255
    QByteArray MinValue() const override; // the empty text
    bool InOrder(const QByteArray &low, const QByteArray &high) const override;
};

// Three naturals joined by the date separator, in the win.ini date order; two-digit years are
// taken to 1950-2049.
class TCompilaFecha : public TCompilaNatural
{
public:
    using TCompilaNatural::TCompilaNatural;

    bool CompileValue(QByteArray &element) override;
    QByteArray MaxValue() const override; // 1 January 3000
    QByteArray MinValue() const override; // 1 January 0001
};

// Hours and minutes, optionally seconds, joined by the time separator.
class TCompilaHora : public TCompilaNatural
{
public:
    using TCompilaNatural::TCompilaNatural;

    bool CompileValue(QByteArray &element) override;
    QByteArray MaxValue() const override; // 23:59:59.999
    QByteArray MinValue() const override; // 00:00:00.000
};

// A date, the list separator and a time. The open bounds stay date elements.
class TCompilaFechaHora : public TCompilaFecha
{
public:
    using TCompilaFecha::TCompilaFecha;
    bool CompileValue(QByteArray &element) override;
    // By the moments the bounds stand for: before the origin a value is the day minus the time.
    bool InOrder(const QByteArray &low, const QByteArray &high) const override;
};

// A variable name: "$" or A-Z first, then "$", digits, A-Z, "_", "Ç" or "Ñ", and no keyword.
class TCompilaNomVar : public TCompilador
{
public:
    using TCompilador::TCompilador;

    // The name; the bytes become its name element. The cursor is left after the name.
    bool Compile() override;
    bool CompileName(QByteArray &element);
    // Why the last CompileName failed: 0 the first character is not allowed, 1 the name is not
    // an identifier of the expression language.
    int ErrorKind() const { return m_errorKind; }

    bool ReadFirstChar(QChar &c);
    bool ReadNextChar(QChar &c);

    // The name held in a name element; "" for an element shorter than 6 bytes.
    static QString ReadName(const QByteArray &element);
    QString GetName() const { return ReadName(m_bytes); }

private:
    int m_errorKind = -1;
};
