/*
 * Google Test suite for TCompExpAri, which turns an assignment text such as RESULT:=EDAD>18; into
 * typed, numbered instructions over a TEstudi's variables and can run them on its records. Every
 * test starts from the eighteen-variable study that SetUp builds, so the Vn numbers in the
 * expected listings follow the table order in FillStudy. Most checks use the fixture's Compile
 * helper, which builds a fresh compiler with its log on and gathers type, failure, log, listing,
 * jump check and PrepareCode outcome. Tests that reuse one compiler keep its call order:
 * SetExpression, Compile, then Run, GetResult or the stream methods.
 */
#include "expr/CompExpAri.h"

#include "expr/ErrorMessages.h"
#include "expr/Keywords.h"
#include "model/rules/Codigo.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableMultiple.h"
#include "model/kinds/VariableReal.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// The study every test compiles against; the comment gives each variable's index.
void RegisterKinds()
{
    // Factories are registered on TEstudi itself, keyed by VarKind, and each receives the new
    // variable's name and the study it joins. FillStudy calls this before its first AddVariable,
    // and because SetUp runs once per test, the registration is repeated for every test.
    TEstudi::RegisterVariableKind(VarKind::Multiple, [](const QString &name, const TEstudi &) {
        return std::make_unique<TVariableMultiple>(name);
    });
    TEstudi::RegisterVariableKind(VarKind::NumMet, [](const QString &name, const TEstudi &) {
        return std::make_unique<TVariableNumMet>(name);
    });
    TEstudi::RegisterVariableKind(VarKind::NumOrd, [](const QString &name, const TEstudi &) {
        return std::make_unique<TvariableNumOrd>(name);
    });
    TEstudi::RegisterVariableKind(VarKind::Alfanumerica, [](const QString &name, const TEstudi &) {
        return std::make_unique<TVariableAlfanumerica>(name);
    });
    TEstudi::RegisterVariableKind(VarKind::Fecha, [](const QString &name, const TEstudi &) {
        return std::make_unique<TVariableFecha>(name);
    });
    TEstudi::RegisterVariableKind(VarKind::Hora, [](const QString &name, const TEstudi &) {
        return std::make_unique<TVariableHora>(name);
    });
    // The synonym is bound to whatever variable sits at index 0 when SIN is created. It targets
    // EDAD only because EDAD is the first row of FillStudy's table; moving EDAD would change what
    // SIN stands for, and with it the type test expecting RESULT:=SIN+1 to be numeric.
    TEstudi::RegisterVariableKind(VarKind::Sinonimo, [](const QString &name, const TEstudi &s) {
        return std::make_unique<TVariableSinonimo>(name, s.GetVariable(0));
    });
}

void FillStudy(TEstudi &study)
{
    RegisterKinds();
    // Row order fixes each variable's index, which is the number shown after V in listings: A is
    // V6, M is V7, D is V8, and V1 to V5 are V10 to V14. Inserting or moving a row therefore
    // renumbers every expected listing in this file.
    const struct
    {
        const char *name;
        int kind;
    } variables[] = {
        {"EDAD", VarKind::NumMet},         // 0, numeric
        {"SEXO", VarKind::CatNom},         // 1, categorical
        {"NOMBRE", VarKind::Alfanumerica}, // 2, text
        {"MULT", VarKind::Multiple},       // 3, multiple response
        {"FECHA", VarKind::Fecha},         // 4, date
        {"L", VarKind::Booleana},          // 5, logical
        {"A", VarKind::NumMet},            // 6
        {"M", VarKind::NumMet},            // 7
        {"D", VarKind::NumMet},            // 8
        {"HORA", VarKind::Hora},           // 9, time
        {"V1", VarKind::NumMet},           // 10
        {"V2", VarKind::NumMet},           // 11
        {"V3", VarKind::CatNom},           // 12
        {"V4", VarKind::NumMet},           // 13
        {"V5", VarKind::NumMet},           // 14
        {"ORD", VarKind::NumOrd},          // 15, ordinal
        {"SIN", VarKind::Sinonimo},        // 16, synonym of EDAD
        {"P_1", VarKind::NumMet},          // 17
    };
    // ASSERT_GE inside a void helper only returns from FillStudy, not from the calling test. A
    // refused variable therefore shows up as this failure, tagged with its name, followed by
    // whatever the later checks report.
    for (const auto &v : variables)
        ASSERT_GE(study.AddVariable(QString::fromLatin1(v.name), v.kind), 0) << v.name;
}

// Gives code 0 of a categorical variable a class mark, as a study file would carry it.
void GiveClassMark(TVariable &variable, double mark)
{
    // Round-trips the code list through its own stream format so the mark can be patched as bytes
    // rather than set through an accessor. It expects the variable to hold exactly one code, which
    // the single AddCode made just before the call in CompilesTextsToTheirTypeAndCode ensures.
    TCodigoList *codes = variable.Codes();
    ByteWriter writer;
    codes->SaveToStream(writer);
    QByteArray bytes = writer.data();
    // The mark is the last field of the (only) code, before the two empty group counts.
    std::memcpy(bytes.data() + bytes.size() - 16, &mark, sizeof mark);
    ByteReader reader(bytes);
    // Loading the patched bytes back is what puts the mark into the variable. The writer and
    // reader are locals, so the edited stream goes nowhere else.
    codes->LoadFromStream(reader);
}

// Every jump of the code lands on an instruction of it.
bool AllJumpsResolved(const TCodComp &code)
{
    // Labels are checked against the instruction count. A six-instruction listing accepts targets
    // L1 to L6, so a jump to L6, the final FIN in the first expected listing, passes, while L0 or
    // L7 fails.
    const int count = code.InstructionCount();
    for (const TInstruccion &instruction : code.Code()) {
        // Only these opcodes count as jumps: GOTOS, ELON, SUBCAD, the opcodes whose values lie
        // from RIGUAL to RMAYEQ, RIIGUAL and RDDIST. The result field of any other instruction is
        // not checked, whatever it holds.
        const bool jump = instruction.Opcode == Op::GOTOS || instruction.Opcode == Op::ELON ||
                          instruction.Opcode == Op::SUBCAD ||
                          (instruction.Opcode >= Op::RIGUAL && instruction.Opcode <= Op::RMAYEQ) ||
                          instruction.Opcode == Op::RIIGUAL || instruction.Opcode == Op::RDDIST;
        if (jump && (instruction.Result.Kind != okLabel || instruction.Result.Value < 1 ||
                     instruction.Result.Value > count))
            return false;
    }
    return true;
}

// Texts compared as UTF-8, so that a failure shows them.
std::string U8(const QString &text)
{
    // toStdString yields UTF-8, so messages with accented letters compare byte for byte against
    // the UTF-8 literals in the tables below.
    return text.toStdString();
}

QString Lines(std::initializer_list<const char *> lines)
{
    // The lines are joined with '\n' and get no trailing newline, matching the form ListCode
    // returns. Expectations with no listing to check are written as QString() instead.
    QStringList list;
    for (const char *line : lines)
        list << QString::fromUtf8(line);
    return list.join(QLatin1Char('\n'));
}

// The error log of the given (position, code) reports.
QString Log(std::initializer_list<std::pair<int, int>> reports)
{
    // Each report becomes "=> position:message" closed by '\r', in the order given, because the
    // compiler's log is compared as one string. For example, Log({{10, 66}}) gives "=> 10:Error al
    // salir de TERMINO\r", which LogsEachErrorWithItsPositionAndText also checks directly. An
    // empty list gives an empty log.
    QString log;
    for (const auto &[position, code] : reports)
        log += QStringLiteral("=> ") + QString::number(position) + QLatin1Char(':') +
               ErrorMessages[code] + QLatin1Char('\r');
    return log;
}

// Compilers in these tests receive &study, and every one of them is a local that ends before the
// fixture does.
class ExprCompiler : public ::testing::Test
{
protected:
    // SetUp refills this fixture's own study before each test, so records, codes and variables
    // added in one test never reach another.
    void SetUp() override { FillStudy(study); }

    // A snapshot of one compilation, copied out before the compiler is destroyed. The type is kept
    // as a raw byte so the tables can list expected types as plain numbers.
    struct Result
    {
        std::uint8_t type = 0;
        bool failed = false;
        int errors = 0;
        QString log;
        QString listing;
        bool resolved = false;
        bool runnable = false;
    };

    Result Compile(const QString &text)
    {
        // A new compiler per call means no earlier text or code can affect the result. This
        // differs from the tests that keep one compiler to check Dirty and the code kept after a
        // failure.
        TCompExpAri compiler(&study, text);
        // The log switch is turned on so that ErrorLog holds the reports the tables compare. Tests
        // that only look at Failed build their compilers without it.
        compiler.SetLogSwitch(true);
        compiler.Compile();
        // The braces fill Result in declaration order, so reordering its fields would pair these
        // values with other members. The listing, jump check and PrepareCode result are all taken
        // from the same compiled code.
        return {compiler.ResultType(),        compiler.Failed(),
                compiler.ErrorCount(),        compiler.ErrorLog(),
                compiler.Code().ListCode(),   AllJumpsResolved(compiler.Code()),
                compiler.Code().PrepareCode()};
    }

    // Declared before study, so the language tables exist before the study is built and outlive
    // it, since members are destroyed in reverse order. The Spanish keywords used throughout, such
    // as Y, O, NO, SUMAFECHA and "Mes", depend on them.
    TScopedLanguageTables m_language{QStringLiteral("es")};
    TEstudi study;
};

// ---- texts that compile: type and code ------------------------------------------------------

TEST_F(ExprCompiler, CompilesTextsToTheirTypeAndCode)
{
    // Gives SEXO one code, with value 1, and then class mark 2.5. This is what lets "EDAD:=@SEXO;"
    // compile here, while the refusal test expects @SEXO to fail on a study without marks.
    study.VariableAt(1)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
    GiveClassMark(*study.VariableAt(1), 2.5);

    // Listings read "n OPCODE operand, operand -> target [tag]", with Vn for variables, Tn for
    // temporaries and Ln for instruction labels. A condition compiles to jumps: in
    // RESULT:=EDAD>18;, instruction 1 jumps to 5 when true, which stores 1 and falls into FIN at
    // 6. A false test falls through to store 0 at 3 and then jumps past the true branch at 4.
    const struct
    {
        const char *text;
        std::uint8_t type;
        QString listing;
    } cases[] = {
        // A condition leaves 0 or 1 in RESULT; the jump to the next instruction goes.
        {"RESULT:=EDAD>18;", 2,
         Lines({"1 RMAY V0, 18 -> L5 [0]", "2 NADA -, - -> - [255]", "3 RASIG 0, - -> RESULT [0]",
                "4 GOTOS -, - -> L6 [255]", "5 RASIG 1, - -> RESULT [0]",
                "6 FIN -, - -> - [255]"})},
        // Any element of the list makes it true.
        {"RESULT:=SEXO=(1;2);", 2,
         Lines({"1 RIGUAL V1, 1 -> L6 [0]", "2 RIGUAL V1, 2 -> L6 [0]", "3 NADA -, - -> - [255]",
                "4 RASIG 0, - -> RESULT [0]", "5 GOTOS -, - -> L7 [255]",
                "6 RASIG 1, - -> RESULT [0]", "7 FIN -, - -> - [255]"})},
        // Every element must be there, then the number of mentions must match.
        {"RESULT:=MULT==(1;2);", 2,
         Lines({"1 RIGUAL V3, 1 -> L3 [2]", "2 GOTOS -, - -> L8 [255]", "3 RIGUAL V3, 2 -> L5 [2]",
                "4 GOTOS -, - -> L8 [255]", "5 ELON V3, 2 -> L10 [3]", "6 GOTOS -, - -> L8 [255]",
                "7 NADA -, - -> - [255]", "8 RASIG 0, - -> RESULT [0]", "9 GOTOS -, - -> L11 [255]",
                "10 RASIG 1, - -> RESULT [0]", "11 FIN -, - -> - [255]"})},
        // A single value in parentheses after "==" is a list of one.
        {"RESULT:=MULT==(4);", 2,
         Lines({"1 RIGUAL V3, 4 -> L3 [2]", "2 GOTOS -, - -> L6 [255]", "3 ELON V3, 1 -> L8 [3]",
                "4 GOTOS -, - -> L6 [255]", "5 NADA -, - -> - [255]", "6 RASIG 0, - -> RESULT [0]",
                "7 GOTOS -, - -> L9 [255]", "8 RASIG 1, - -> RESULT [0]",
                "9 FIN -, - -> - [255]"})},
        // The addition goes straight into the target.
        {"EDAD:=EDAD+1;", 1,
         Lines({"1 RSUM V0, 1 -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        {"EDAD:=1+EDAD*2;", 1,
         Lines({"1 RMULT V0, 2 -> T1 [0]", "2 RSUM 1, T1 -> V0 [0]", "3 NADA -, - -> - [0]",
                "4 FIN -, - -> - [255]"})},
        // A "-" after a closing parenthesis or a function call subtracts.
        {"EDAD:=(A+M)-1;", 1,
         Lines({"1 RSUM V6, V7 -> T1 [0]", "2 RDIF T1, 1 -> V0 [0]", "3 NADA -, - -> - [0]",
                "4 FIN -, - -> - [255]"})},
        {"EDAD:=ABS(A)-1;", 1,
         Lines({"1 RABS V6, - -> T1 [0]", "2 RDIF T1, 1 -> V0 [0]", "3 NADA -, - -> - [0]",
                "4 FIN -, - -> - [255]"})},
        {"EDAD:=A/2;", 1,
         Lines({"1 RDIVI V6, 2 -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        // The arguments of a list function ride on NADA instructions, two by two.
        {"EDAD:=MAX(A;M;D);", 1,
         Lines({"1 MAXIMO 3, - -> T1 [0]", "2 NADA V6, V7 -> - [0]", "3 NADA V8, - -> - [0]",
                "4 RASIG T1, - -> V0 [0]", "5 FIN -, - -> - [255]"})},
        // A range takes the variables after its start with the start's value kind.
        {"EDAD:=MAX(V1..V5);", 1,
         Lines({"1 MAXIMO 4, - -> T1 [0]", "2 NADA V10, V11 -> - [0]", "3 NADA V13, V14 -> - [0]",
                "4 RASIG T1, - -> V0 [0]", "5 FIN -, - -> - [255]"})},
        {"EDAD:=MININDEX(1;2);", 1,
         Lines({"1 MINIDX 2, - -> T1 [0]", "2 NADA 1, 2 -> - [0]", "3 RASIG T1, - -> V0 [0]",
                "4 FIN -, - -> - [255]"})},
        {"RESULT:=EDAD=1_5;", 2,
         Lines({"1 RIGUAL V0, [1..5] -> L5 [1]", "2 NADA -, - -> - [255]",
                "3 RASIG 0, - -> RESULT [0]", "4 GOTOS -, - -> L6 [255]",
                "5 RASIG 1, - -> RESULT [0]", "6 FIN -, - -> - [255]"})},
        {"RESULT:=NOMBRE=\"a\"_\"c\";", 2,
         Lines({"1 RIGUAL V2, [\"a\"..\"c\"] -> L5 [4]", "2 NADA -, - -> - [255]",
                "3 RASIG 0, - -> RESULT [0]", "4 GOTOS -, - -> L6 [255]",
                "5 RASIG 1, - -> RESULT [0]", "6 FIN -, - -> - [255]"})},
        // A logical variable is false when it holds 0.
        {"RESULT:=L;", 2,
         Lines({"1 RIGUAL V5, 0 -> L3 [0]", "2 GOTOS -, - -> L5 [255]",
                "3 RASIG 0, - -> RESULT [0]", "4 GOTOS -, - -> L6 [255]",
                "5 RASIG 1, - -> RESULT [0]", "6 FIN -, - -> - [255]"})},
        // A condition compared as a value is first turned into 0 or 1.
        {"RESULT:=L=1;", 2,
         Lines({"1 RIGUAL V5, 0 -> L3 [0]", "2 GOTOS -, - -> L5 [255]", "3 RASIG 0, - -> T1 [0]",
                "4 GOTOS -, - -> L6 [255]", "5 RASIG 1, - -> T1 [0]", "6 RIGUAL T1, 1 -> L10 [0]",
                "7 NADA -, - -> - [255]", "8 RASIG 0, - -> RESULT [0]", "9 GOTOS -, - -> L11 [255]",
                "10 RASIG 1, - -> RESULT [0]", "11 FIN -, - -> - [255]"})},
        // Two conditions added: the count of those that hold.
        {"RESULT:=(EDAD>1)+(A>1);", 0,
         Lines({"1 RMAY V0, 1 -> L5 [0]", "2 NADA -, - -> - [255]", "3 RASIG 0, - -> T1 [0]",
                "4 GOTOS -, - -> L6 [255]", "5 RASIG 1, - -> T1 [0]", "6 RMAY V6, 1 -> L10 [0]",
                "7 NADA -, - -> - [255]", "8 RASIG 0, - -> T2 [0]", "9 GOTOS -, - -> L11 [255]",
                "10 RASIG 1, - -> T2 [0]", "11 RSUM T1, T2 -> RESULT [0]", "12 NADA -, - -> - [0]",
                "13 FIN -, - -> - [255]"})},
        // O: a false left side tests the right side; Y binds tighter.
        {"RESULT:=EDAD>1 O A>1 Y M>1;", 2,
         Lines({"1 RMAY V0, 1 -> L9 [0]", "2 NADA -, - -> - [255]", "3 RMAY V6, 1 -> L5 [0]",
                "4 GOTOS -, - -> L7 [255]", "5 RMAY V7, 1 -> L9 [0]", "6 NADA -, - -> - [255]",
                "7 RASIG 0, - -> RESULT [0]", "8 GOTOS -, - -> L10 [255]",
                "9 RASIG 1, - -> RESULT [0]", "10 FIN -, - -> - [255]"})},
        {"RESULT:=NO EDAD>1;", 2,
         Lines({"1 RMAY V0, 1 -> L3 [0]", "2 GOTOS -, - -> L5 [255]", "3 RASIG 0, - -> RESULT [0]",
                "4 GOTOS -, - -> L6 [255]", "5 RASIG 1, - -> RESULT [0]",
                "6 FIN -, - -> - [255]"})},
        {"RESULT:=SUBCADENA(NOMBRE, \"ab\");", 2,
         Lines({"1 SUBCAD V2, \"ab\" -> L5 [4]", "2 NADA -, - -> - [255]",
                "3 RASIG 0, - -> RESULT [0]", "4 GOTOS -, - -> L6 [255]",
                "5 RASIG 1, - -> RESULT [0]", "6 FIN -, - -> - [255]"})},
        // Years, months and days become days; the month word gives unit 1.
        {"EDAD:=SUMAFECHA(A; M; D; \"Mes\");", 1,
         Lines({"1 RMULT V6, 365 -> T1 [0]", "2 RMULT V7, 30 -> T2 [0]", "3 RSUM T1, T2 -> T2 [0]",
                "4 RSUM T2, V8 -> T2 [0]", "5 SUMFEC T2, 1 -> V0 [0]", "6 NADA -, - -> - [0]",
                "7 FIN -, - -> - [255]"})},
        {"EDAD:=SUMAHORA(A; M; D; \"S\");", 1,
         Lines({"1 RMULT V6, 3600 -> T1 [0]", "2 RMULT V7, 60 -> T2 [0]", "3 RSUM T1, T2 -> T2 [0]",
                "4 RSUM T2, V8 -> T2 [0]", "5 SUMHOR T2, 2 -> V0 [0]", "6 NADA -, - -> - [0]",
                "7 FIN -, - -> - [255]"})},
        {"EDAD:=CREARFECHA(A; M; D);", 1,
         Lines({"1 CREAMES V6, V7 -> T2 [0]", "2 RSUM T2, V8 -> T2 [0]", "3 CREAF T2, - -> V0 [0]",
                "4 NADA -, - -> - [0]", "5 FIN -, - -> - [255]"})},
        {"EDAD:=CREARHORA(A; M; D);", 1,
         Lines({"1 RMULT V6, 3600 -> T1 [0]", "2 RMULT V7, 60 -> T2 [0]", "3 RSUM T1, T2 -> T2 [0]",
                "4 RSUM T2, V8 -> T2 [0]", "5 CREAH T2, - -> V0 [0]", "6 NADA -, - -> - [0]",
                "7 FIN -, - -> - [255]"})},
        {"EDAD:=EXTRAEFECHA(FECHA; \"A\");", 1,
         Lines({"1 EXTFEC V4, 0 -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        {"EDAD:=EXTRAEHORA(HORA; \"Min\");", 1,
         Lines({"1 EXTHOR V9, 1 -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        {"NOMBRE:=CADENA(EDAD);", 3,
         Lines({"1 TIPCAD V0, - -> V2 [4]", "2 NADA -, - -> - [4]", "3 FIN -, - -> - [255]"})},
        {"NOMBRE:=CADENA(L);", 3,
         Lines({"1 RIGUAL V5, 0 -> L3 [0]", "2 GOTOS -, - -> L5 [255]", "3 RASIG 0, - -> T1 [0]",
                "4 GOTOS -, - -> L6 [255]", "5 RASIG 1, - -> T1 [0]", "6 TIPCAD T1, - -> V2 [4]",
                "7 NADA -, - -> - [4]", "8 FIN -, - -> - [255]"})},
        {"EDAD:=COND.MEDIA(EDAD; \"SEXO=1\");", 1,
         Lines({"1 CMEDIA V0, \"SEXO=1\" -> V0 [0]", "2 NADA -, - -> - [0]",
                "3 FIN -, - -> - [255]"})},
        {"EDAD:=VALOR.DESVTIP(A);", 1,
         Lines({"1 VDESV V6, - -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        {"EDAD:=MENCIONES(MULT);", 1,
         Lines({"1 MENCIO V3, - -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        {"EDAD:=@SEXO;", 1,
         Lines({"1 MARCA V1, - -> V0 [0]", "2 NADA -, - -> - [0]", "3 FIN -, - -> - [255]"})},
        {"EDAD:=SUBSTR(NOMBRE, 1_3)=\"ab\";", 2, QString()},
        // The special answers of the expression side.
        {"RESULT:=EDAD=&;", 2, QString()},
        {"EDAD:=*;", 1, Lines({"1 RASIG -1.69e+308, - -> V0 [0]", "2 FIN -, - -> - [255]"})},
        {"EDAD:=\"\";", 1, Lines({"1 RASIG -1.67e+308, - -> V0 [0]", "2 FIN -, - -> - [255]"})},
        {"NOMBRE:=|;", 3, Lines({"1 RASIG \"\", - -> V2 [4]", "2 FIN -, - -> - [255]"})},
        // A whole number beyond 32 bits is a real constant.
        {"EDAD:=3000000000;", 1, Lines({"1 RASIG 3e+09, - -> V0 [0]", "2 FIN -, - -> - [255]"})},
        // What follows the ";" is not read.
        {"EDAD:=5; 6", 0, Lines({"1 RASIG 5, - -> V0 [0]", "2 FIN -, - -> - [255]"})},
        {"\"Edad\":=1;", 0, Lines({"1 RASIG 1, - -> V0 [0]", "2 FIN -, - -> - [255]"})},
    };
    // Each case is compiled by a fresh compiler. SCOPED_TRACE names the text in any failure, and a
    // failing compile prints its log to show why.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Result result = Compile(QString::fromUtf8(c.text));
        EXPECT_FALSE(result.failed) << qPrintable(result.log);
        EXPECT_EQ(result.type, c.type);
        EXPECT_TRUE(result.resolved);
        EXPECT_TRUE(result.runnable);
        // Cases whose expected listing is QString() are checked only for success, type, jump
        // resolution and PrepareCode, not for their instructions.
        if (!c.listing.isEmpty()) {
            EXPECT_EQ(U8(result.listing), U8(c.listing));
        }
    }
}

// ---- the type a text gets -------------------------------------------------------------------

TEST_F(ExprCompiler, GivesEachAcceptedTextItsType)
{
    // Expected types are raw numbers as ResultType returns them. A condition gives 2, and the
    // Dirty test later compares a condition's type with ExprType::Logical.
    const struct
    {
        const char *text;
        std::uint8_t type;
    } cases[] = {
        {"RESULT:=MAX(EDAD; 5);", 1},         // a numeric argument makes the list numeric
        {"RESULT:=MAX(SEXO; EDAD);", 1},      //
        {"RESULT:=MAXINDEX(1; 2);", 1},       // integers alone suit the index functions
        {"RESULT:=1+EDAD;", 1},               // integer constant plus numeric variable
        {"SEXO:=1+2;", 0},                    // integer constants take arithmetic
        {"RESULT:=5/2;", 1},                  // a division is numeric
        {"SEXO:=EXP(SEXO);", 0},              // EXP keeps its argument's type
        {"RESULT:=EXP(EDAD);", 1},            //
        {"RESULT:=TRUNCA(ORD);", 1},          //
        {"RESULT:=CREARFECHA(A; M; D);", 1},  // numeric variables suit CREARFECHA
        {"NOMBRE:=INTTOSTR(EDAD);", 3},       //
        {"NOMBRE:=FLOATTOSTR(SEXO);", 3},     //
        {"RESULT:=STRTOINT(NOMBRE);", 1},     //
        {"RESULT:=GRUPOS(NOMBRE);", 1},       //
        {"RESULT:=POWER(SEXO; 2);", 1},       //
        {"RESULT:=DIAS(FECHA; FECHA);", 1},   //
        {"RESULT:=NUMERAR(5);", 0},           //
        {"RESULT:=DECIMALES(EDAD);", 1},      //
        {"RESULT:=ACUMULADO(EDAD);", 1},      // the variable's type
        {"SEXO:=INDEFINIDA(SEXO);", 0},       //
        {"SEXO:=ACUMULADO(L);", 0},           // a logical variable's sum is a number
        {"RESULT:=LAST(MULT);", 1},           //
        {"RESULT:=VALOR.Z(EDAD);", 1},        //
        {"RESULT:=SIN+1;", 1},                // a synonym has its target's type
        {"RESULT:=\"EDAD\">1;", 2},           // a quoted name of a variable is the variable
        {"NOMBRE:=\"hola\";", 3},             // a quoted text that names none is a text
        {"REG_ACT:=EDAD>1;", 2},              //
        {"L:=L;", 2},                         //
        {"SEXO:=L;", 2},                      // a categorical target takes 0 or 1
        {"RESULT:=3000000000+EDAD;", 1},      //
        {"RESULT:=NOMBRE=\"a\"_\"c\";", 2},   // a text against a text interval
        {"RESULT:=MULT=(1;2);", 2},           //
        {"RESULT:=(EDAD>1)=(A>1);", 2},       // conditions compared by their values
        {"RESULT:=L+L;", 0},                  //
        {"RESULT:=GRUPOS((EDAD>1));", 1},     // arguments are sums: a condition needs parentheses
        {"RESULT:=MULT;", 5},                 //
        {"RESULT:=5 O 6;", 0},                // no conditions: nothing to join
        {"RESULT:=HORAS(HORA; HORA)*60;", 1}, //
    };
    // Unlike the first table, no listing is compared here, but a failed jump check or PrepareCode
    // prints the listing so the bad instruction can be found.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Result result = Compile(QString::fromUtf8(c.text));
        EXPECT_FALSE(result.failed) << qPrintable(result.log);
        EXPECT_EQ(result.type, c.type);
        EXPECT_TRUE(result.resolved) << qPrintable(result.listing);
        EXPECT_TRUE(result.runnable) << qPrintable(result.listing);
    }
}

// ---- texts that do not compile ---------------------------------------------------------------

TEST_F(ExprCompiler, HasTheTextOfEveryErrorItReports)
{
    // Maps error codes to the text ErrorMessages must hold. Codes 49 and 115 expect their own
    // number as the message, and codes 0 and 117 expect an empty one.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {2, "Atencion: Numero entero demasiado grande"},
        {3, "Atencion: Caracter ilegal"},
        {18, "Identificador de variables esperado o no valido."},
        {19, "Dos puntos en definici\u00a2n de variables esperados."},
        {37, "Error en expresion aritmetica o logica."},
        {38, "Error en expresion simple."},
        {39, "Error en un termino de un producto o una division."},
        {40, "Factor esperado."},
        {41, "Cierre Parentesis en al final de expresion esperado."},
        {50, "Instruccion esperada"},
        {54, "Parentesis abierto esperado"},
        {55, "Parentesis cerrado esperado"},
        {66, "Error al salir de TERMINO"},
        {67, "Se esperaba \":=\", \"[\", \"(\", \"END\", \"ELSE\" o \";\""},
        {68, "Se esperaba operador relacional y siguientes de EXPRESION."},
        {72, "Identificador no definido."},
        {73, "Error de tipos en INST_SIMPLE."},
        {83, "Los tipos en la expresion son diferentes."},
        {84, "Los tipos en la expresion simple son diferente."},
        {85, "Los tipos en el termino son diferentes."},
        {101, "No pueden haber listas de expresiones anidadas"},
        {102, "No se puede aplicar el operador !=, ==, <=, >=, >, <"},
        {103, "No se pueden comparar 2 listas de expresiones"},
        {104, "El intervalo es incorrecto"},
        {105, "No pueden compararse dos intervalos"},
        {106, "Sólo pueden compararse con los intervalos por igualdad"},
        {107, "No pueden haber booleanos en una lista de expresiones"},
        {108, "No se puede asignar un valor a una múltiple"},
        {109, "No se puede operar con variables múltiples"},
        {110, "No se puede operar con variables alfanuméricas"},
        {111, "No se pueden comparar una cadena con otros valores"},
        {112, "No puede operarse con valores vacíos"},
        {ErrTextTooLong, "Cadena de caracteres demasiado larga (máximo 255)"},
        {49, "49"},
        {115, "115"},
        {0, ""},
        {117, ""},
    };
    // The non-ASCII entries must match exactly the UTF-8 of the message table under the Spanish
    // tables the fixture sets.
    for (const auto &c : cases)
        EXPECT_EQ(U8(ErrorMessages[c.code]), c.text) << c.code;
}

TEST_F(ExprCompiler, LogsEachErrorWithItsPositionAndText)
{
    // A second number after a complete factor cannot continue the term. Code 66 is reported at
    // position 10, the length of this ten-character text, and nothing else is logged.
    const Result result = Compile(QStringLiteral("EDAD:=5 6;"));
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(U8(result.log), "=> 10:Error al salir de TERMINO\r");
    // One mismatch can log several reports at the same position, and both lines here must appear
    // in this order.
    EXPECT_EQ(U8(Compile(QStringLiteral("RESULT:=NOMBRE=1.5;")).log),
              "=> 20:Los tipos en la expresion son diferentes.\r"
              "=> 20:No se pueden comparar una cadena con otros valores\r");
    // Assigning to a multiple-response variable is reported at position 5, on the ":=" after the
    // target name, even though the value 1 is a valid constant.
    EXPECT_EQ(U8(Compile(QStringLiteral("MULT:=1;")).log),
              "=> 5:No se puede asignar un valor a una múltiple\r");
}

TEST_F(ExprCompiler, ReportsTheErrorsOfWrongTexts)
{
    // The 9 characters of NOMBRE:=", 256 x's and the closing two characters make 267, the position
    // of the report expected below. 256 is one past the 255-character limit that
    // AcceptsTextConstantsUpToTheStoredLength accepts.
    const QString longText =
        QStringLiteral("NOMBRE:=\"") + QString(256, QLatin1Char('x')) + QStringLiteral("\";");
    const struct
    {
        QString text;
        QString log;
    } cases[] = {
        {QStringLiteral("EDAD:=5 6;"), Log({{10, 66}})},
        {QStringLiteral("RESULT:=FOO>1;"), Log({{12, 72}})},
        {QStringLiteral("RESULT:=FOO+1;"), Log({{12, 72}, {15, 84}})},
        {QStringLiteral("RESULT:=SEXO+1;"), Log({{16, 84}})},
        {QStringLiteral("RESULT:=FECHA+1;"), Log({{17, 84}})},
        {QStringLiteral("RESULT:=L+1;"), Log({{13, 84}})},
        {QStringLiteral("RESULT:=L*2;"), Log({{13, 85}})},
        {QStringLiteral("RESULT:=MULT+1;"), Log({{16, 109}})},
        {QStringLiteral("RESULT:=NOMBRE+1;"), Log({{18, 110}})},
        {QStringLiteral("RESULT:=NOMBRE=1.5;"), Log({{20, 83}, {20, 111}})},
        {QStringLiteral("RESULT:=NOMBRE=1;"), Log({{18, 111}})},
        {QStringLiteral("RESULT:=EDAD+;"), Log({{15, 39}, {15, 112}})},
        {QStringLiteral("RESULT:=EDAD>;"), Log({{15, 38}, {15, 83}, {15, 112}})},
        {QStringLiteral("RESULT:=(1;2)=(3;4);"), Log({{21, 103}})},
        {QStringLiteral("RESULT:=1_5=2_6;"), Log({{17, 105}})},
        {QStringLiteral("RESULT:=EDAD>1_5;"), Log({{18, 106}})},
        {QStringLiteral("RESULT:=EDAD>(1;2);"), Log({{20, 102}})},
        {QStringLiteral("RESULT:=EDAD=(1;(2;3));"), Log({{20, 101}, {23, 107}, {24, 83}})},
        {QStringLiteral("RESULT:=((1;2);3)=EDAD;"), Log({{16, 101}, {24, 83}})},
        {QStringLiteral("RESULT:=EDAD=(1;L);"), Log({{19, 107}, {20, 83}})},
        {QStringLiteral("RESULT:=EDAD=(1;2)*2;"), Log({{20, 66}})},
        {QStringLiteral("RESULT:=EDAD=(1;2;"), Log({{19, 37}})},
        {QStringLiteral(":=1;"), Log({{3, 50}})},
        {QStringLiteral("EDAD 1;"), Log({{7, 67}, {8, 73}})},
        {QStringLiteral("EDAD;"), Log({{6, 73}})},
        {QStringLiteral("EDAD:=NOMBRE;"), Log({{14, 73}})},
        {QStringLiteral("SEXO:=EDAD;"), Log({{12, 73}})},
        {QStringLiteral("L:=EDAD;"), Log({{9, 73}})},
        {QStringLiteral("RESULT:=1_5;"), Log({{13, 73}})},
        {QStringLiteral("RESULT:=\"a\"_\"c\";"), Log({{17, 73}})},
        {QStringLiteral("SEXO:=MULT;"), Log({{12, 73}})},
        {QStringLiteral("RESULT:=\"c\"_\"a\"=NOMBRE;"), Log({{16, 104}})},
        {QStringLiteral("RESULT:=EDAD=5_1;"), Log({{17, 104}})},
        {QStringLiteral("RESULT:=1_5+1;"), Log({{15, 84}})},
        {QStringLiteral("RESULT:=EDAD=(1;2)+1;"), Log({{22, 84}, {22, 83}})},
        {QStringLiteral("RESULT:=EDAD>1 O 5;"), Log({{20, 83}})},
        {QStringLiteral("RESULT:=EDAD>1 O;"), Log({{18, 37}})},
        {QStringLiteral("RESULT:=ABS(EDAD;"), Log({{18, 41}})},
        {QStringLiteral("RESULT:=ABS EDAD);"), Log({{17, 40}})},
        {QStringLiteral("RESULT:=SUBCADENA(NOMBRE; \"ab\");"), Log({{26, 40}, {26, 41}})},
        {QStringLiteral("RESULT:=MAX(EDAD;5;"), Log({{20, 38}})},
        {QStringLiteral("RESULT:=MAX EDAD);"), Log({{17, 54}})},
        {QStringLiteral("RESULT:=ACUMULADO(5);"), Log({{20, 18}})},
        {QStringLiteral("RESULT:=ACUMULADO(EDAD 1);"), Log({{25, 19}})},
        {QStringLiteral("RESULT:=ACUMULADO(FOO);"), Log({{22, 72}})},
        {QStringLiteral("RESULT:=VALOR.MEDIA(EDAD;"), Log({{26, 18}})},
        {QStringLiteral("RESULT:=COND.MEDIA(EDAD; SEXO=1);"), Log({{31, 40}})},
        {QStringLiteral("RESULT:=SUMAFECHA(A;M;D);"), Log({{25, 40}})},
        {QStringLiteral("RESULT:=EDAD ? 1;"), Log({{14, 3}, {17, 66}})},
        {longText, Log({{267, ErrTextTooLong}})},
    };
    // Every case must fail and log exactly the listed reports, in order. The trace uses qPrintable
    // to hand the QString text to SCOPED_TRACE.
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        const Result result = Compile(c.text);
        EXPECT_TRUE(result.failed);
        EXPECT_EQ(U8(result.log), U8(c.log));
    }
}

// Stored texts have always compiled up to the first token that cannot continue the statement;
// a text the user types must be read to its end, only ";" and blanks may follow.
TEST_F(ExprCompiler, TextLeftAfterTheStatementIsRefusedOnlyWhenTheWholeTextIsRequired)
{
    // Every refusal is code 67 at the position just past the first token that is not ";", a blank
    // or a comment. In the first case the ")" is character 16 and is reported at 17; in
    // RESULT:=EDAD>18;;5; the extra ";" are skipped and the 5 is reported at 19.
    const struct
    {
        const char *text;
        QString wholeTextLog; // "" when it compiles
    } cases[] = {
        {"RESULT:=EDAD>18) Y SEXO=2;", Log({{17, 67}})},
        {"RESULT:=(EDAD>18)) O SEXO=1;", Log({{19, 67}})},
        {"RESULT:=EDAD>18; SEXO=2;", Log({{22, 67}})},
        {"RESULT:=EDAD>18 , SEXO=2;", Log({{18, 67}})},
        {"RESULT:=EDAD>18 ] ;", Log({{18, 67}})},
        {"RESULT:=EDAD>18 .. 20;", Log({{19, 67}})},
        {"RESULT:=EDAD>18;;5;", Log({{19, 67}})},
        {"EDAD:=A+1) * 2;", Log({{11, 67}})},
        {"RESULT:=EDAD>18;", QString()},
        {"RESULT:=EDAD>18 ; ;", QString()},
        {"RESULT:=EDAD>18;;  ", QString()},
        {"RESULT:=EDAD>18 {nota};", QString()},
        {"RESULT:=(EDAD>18) Y (SEXO=2);", QString()},
        {"RESULT:=EDAD>18", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // The default mode must accept every case, leftovers included, since stored texts rely on
        // it.
        const Result lenient = Compile(text);
        EXPECT_FALSE(lenient.failed) << U8(lenient.log);

        TCompExpAri compiler(&study, text);
        compiler.SetLogSwitch(true);
        // The same text is compiled again with the whole-text requirement set, in a separate
        // compiler so the lenient result above stays as it was.
        compiler.SetWholeTextRequired(true);
        compiler.Compile();
        // Failure and an empty expected log must agree: a case with no expected log has to
        // compile.
        EXPECT_EQ(compiler.Failed(), !c.wholeTextLog.isEmpty());
        EXPECT_EQ(U8(compiler.ErrorLog()), U8(c.wholeTextLog));
        // What the whole text compiles to is what the first statement compiles to.
        if (!compiler.Failed()) {
            EXPECT_EQ(U8(compiler.Code().ListCode()), U8(lenient.listing));
        }
    }
}

// Inside a text the user types, the condition of a COND.* function is read to its end as well,
// and a quoted text or a comment must close; stored texts compile as they always have.
TEST_F(ExprCompiler, ATypedTextReadsTheConditionsItHoldsWholeAndItsQuotesAndCommentsClosed)
{
    // A refusal inside a COND.* condition leaves the outer log empty, as the nested-validation
    // test also shows. An unclosed quote or brace in the outer text logs code 3 at its opening
    // character: position 31 is the quote before Eva in the eleventh case, and a brace inside a
    // quoted condition must close as well.
    const struct
    {
        const char *text;
        QString wholeTextLog; // what the whole-text compilation logs when it refuses the text
        bool refused;
    } cases[] = {
        {"RESULT:=COND.MEDIA(EDAD;\"EDAD>18) Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.SUMA(EDAD;\"EDAD>18) Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.MAX(EDAD;\"EDAD>18) Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.MIN(EDAD;\"EDAD>18) Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.DESVTIP(EDAD;\"EDAD>18) Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.VARI(EDAD;\"EDAD>18) Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.MEDIA(EDAD;\"EDAD>18; SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.MEDIA(EDAD;\"(EDAD>18)) O SEXO=2\")>40;", QString(), true},
        {"EDAD:=COND.SUMA(A;\"A>1 , A<5\");", QString(), true},
        {"RESULT:=NOMBRE=\"Ana;", Log({{16, 3}}), true},
        {"RESULT:=NOMBRE=\"Ana\" O NOMBRE=\"Eva;", Log({{31, 3}}), true},
        {"RESULT:=NOMBRE=\"Ana\"_\"Eva;", Log({{22, 3}}), true},
        {"RESULT:=EDAD>18 {sin cerrar Y SEXO=2;", Log({{17, 3}}), true},
        {"RESULT:=COND.MEDIA(EDAD;\"EDAD>18 {Y SEXO=2\")>40;", QString(), true},
        {"RESULT:=COND.MEDIA(EDAD;\"EDAD>18 {nota} Y SEXO=2\")>40;", QString(), false},
        {"RESULT:=EDAD>18 {nota} Y {otra}SEXO=2;", QString(), false},
        {"RESULT:=COND.MEDIA(EDAD;\"EDAD>18 Y SEXO=2\")>40;", QString(), false},
        {"RESULT:=COND.MEDIA(EDAD;\"EDAD>18 Y SEXO=2 ; \")>40;", QString(), false},
        {"RESULT:=NOMBRE=\"Ana\";", QString(), false},
        {"RESULT:=NOMBRE=\"Ana\"_\"Eva\";", QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Stored texts must keep compiling in the default mode, whatever follows inside their
        // conditions or quotes.
        const Result stored = Compile(text);
        EXPECT_FALSE(stored.failed) << U8(stored.log);

        TCompExpAri compiler(&study, text);
        compiler.SetLogSwitch(true);
        compiler.SetWholeTextRequired(true);
        compiler.Compile();
        // refused is listed separately from the log because a refusal inside a condition logs
        // nothing.
        EXPECT_EQ(compiler.Failed(), c.refused);
        EXPECT_EQ(U8(compiler.ErrorLog()), U8(c.wholeTextLog));
        if (!compiler.Failed()) {
            EXPECT_EQ(U8(compiler.Code().ListCode()), U8(stored.listing));
        }
    }
}

TEST_F(ExprCompiler, SwitchingTheWholeTextCheckCompilesTheTextAgain)
{
    // The text leaves ") Y SEXO=2" after a complete statement, so only the whole-text mode refuses
    // it.
    TCompExpAri compiler(&study, QStringLiteral("RESULT:=EDAD>18) Y SEXO=2;"));
    compiler.Compile();
    EXPECT_FALSE(compiler.Failed());
    // The text is unchanged, yet the next Compile must fail, so changing the requirement has to
    // force a new compilation rather than keep the earlier result. Switching it back afterwards
    // must bring back success the same way.
    compiler.SetWholeTextRequired(true);
    compiler.Compile();
    EXPECT_TRUE(compiler.Failed());
    compiler.SetWholeTextRequired(false);
    compiler.Compile();
    EXPECT_FALSE(compiler.Failed());
}

TEST_F(ExprCompiler, RefusesFunctionArgumentsOfTheWrongTypeWithoutAMessage)
{
    // Each text is refused with no report at all, unlike the syntax errors of
    // ReportsTheErrorsOfWrongTexts. The trailing comments give the rule each case breaks.
    const char *const texts[] = {
        "RESULT:=MAX(1; 2);",                      // integers alone are no numeric list
        "RESULT:=MAX(EDAD; NOMBRE);",              // a text among numbers
        "RESULT:=MAX(L; EDAD);",                   //
        "RESULT:=MAX(V1..EDAD);",                  // a range must run forward
        "RESULT:=MAX(ABS(EDAD)..V5);",             // and join two variables
        "RESULT:=ABS(SEXO);",                      // ABS takes numbers only
        "RESULT:=ABS(2);",                         //
        "RESULT:=CREARFECHA(2003; 5; 1);",         // integer constants are refused
        "RESULT:=SUMAFECHA(2; 3; 4; \"Mes\");",    //
        "RESULT:=SUMAFECHA(A; M; D; \"mes\");",    // the part word in another case
        "RESULT:=SUMAFECHA(A; M; D; \"Mon\");",    // or of another language
        "RESULT:=EXTRAEHORA(HORA; MULT);",         //
        "RESULT:=@EDAD;",                          // class marks of numbers
        "RESULT:=@SEXO;",                          // a categorical variable without marks
        "RESULT:=@5;",                             //
        "RESULT:=COND.MEDIA(EDAD; \"SEXO=\");",    // a condition that does not compile
        "RESULT:=COND.MEDIA(5; \"SEXO=1\");",      // a constant has no column
        "RESULT:=COND.MEDIA(NOMBRE; \"SEXO=1\");", //
        "RESULT:=MENCIONES(EDAD);",                //
        "RESULT:=VALOR.MEDIA(SEXO);",              //
        "RESULT:=ACUMULADO(EDAD; A);",             // exactly one variable
        "RESULT:=STRTOINT(EDAD);",                 //
        "RESULT:=INTTOSTR(NOMBRE);",               //
        "RESULT:=FLOATTOSTR(L);",                  //
        "RESULT:=SUBSTR(NOMBRE, 5);",              //
        "RESULT:=SUBCADENA(NOMBRE, 5);",           //
        "RESULT:=DIAS(FECHA; NOMBRE);",            //
        "RESULT:=DECIMALES(SEXO);",                //
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const Result result = Compile(QString::fromUtf8(text));
        EXPECT_TRUE(result.failed);
        // A refused text leaves ExprType::Error as its type. The listing stays empty because this
        // fresh compiler never held any code.
        EXPECT_EQ(result.type, ExprType::Error);
        EXPECT_EQ(U8(result.log), "");
        EXPECT_EQ(U8(result.listing), "");
    }
}

// ---- running what was compiled ----------------------------------------------------------------

class ExprCompilerRun : public ExprCompiler
{
protected:
    // One record holding the given cell texts (variable name, text).
    void Record(std::initializer_list<std::pair<const char *, const char *>> cells)
    {
        // AppendRecord(true) must give a non-negative index. Cells are then addressed by name
        // through IndexOfVariable, and only the listed variables are set.
        const int record = study.AppendRecord(true);
        ASSERT_GE(record, 0);
        for (const auto &[name, text] : cells)
            study.SetCellText(record, study.IndexOfVariable(QString::fromLatin1(name)),
                              QString::fromUtf8(text));
        // Making the new record current is what RunOnCurrentRecord relies on.
        study.SetCurrentRecord(record);
    }

    // Compiles without the log switch, so only success is checked, then runs mode 2 and returns
    // what GetResult reports. For an assignment to EDAD this is the stored value, as
    // StoresTheValueIntoTheTarget shows with 8.
    double RunOnCurrentRecord(const QString &text)
    {
        TCompExpAri compiler(&study, text);
        compiler.Compile();
        EXPECT_FALSE(compiler.Failed()) << qPrintable(text);
        compiler.Run(2);
        return compiler.GetResult();
    }
};

TEST_F(ExprCompilerRun, ComputesTheValueOfTheCompiledText)
{
    // Expected values can be traced through the compiled code. MAX(V1..V5) skips V3, a categorical
    // variable, so its 100 is never compared and the maximum is 7. SUMAFECHA with unit "D" gives
    // 5*365 + 3*30 + 2 = 1917. MULT==(1;2) holds for "2;1" but not for "1;2;3", whose mention
    // count differs, nor for "1", which lacks 2.
    const struct
    {
        const char *text;
        std::initializer_list<std::pair<const char *, const char *>> cells;
        double result;
    } cases[] = {
        {"RESULT:=EDAD>18;", {{"EDAD", "20"}}, 1},
        {"RESULT:=EDAD>18;", {{"EDAD", "10"}}, 0},
        {"RESULT:=NO EDAD>18;", {{"EDAD", "10"}}, 1},
        {"RESULT:=SEXO=(1;2);", {{"SEXO", "2"}}, 1},
        {"RESULT:=SEXO=(1;2);", {{"SEXO", "3"}}, 0},
        {"RESULT:=MULT==(1;2);", {{"MULT", "2;1"}}, 1},
        {"RESULT:=MULT==(1;2);", {{"MULT", "1;2;3"}}, 0},
        {"RESULT:=MULT==(1;2);", {{"MULT", "1"}}, 0},
        {"RESULT:=L;", {{"L", "1"}}, 1},
        {"RESULT:=L;", {{"L", "0"}}, 0},
        {"RESULT:=L=1;", {{"L", "1"}}, 1},
        {"RESULT:=L=1;", {{"L", "0"}}, 0},
        {"RESULT:=L=0;", {{"L", "0"}}, 1},
        {"RESULT:=(EDAD>1)+(A>1);", {{"EDAD", "20"}, {"A", "5"}}, 2},
        {"RESULT:=(EDAD>1)+(A>1);", {{"EDAD", "20"}, {"A", "0"}}, 1},
        {"RESULT:=(EDAD>1)*(A>1);", {{"EDAD", "5"}, {"A", "0"}}, 0},
        {"RESULT:=(EDAD>1)=(A>1);", {{"EDAD", "20"}, {"A", "5"}}, 1},
        {"RESULT:=(EDAD>1)=(A>1);", {{"EDAD", "20"}, {"A", "0"}}, 0},
        {"RESULT:=EDAD>1 O A>1 Y M>1;", {{"EDAD", "0"}, {"A", "5"}, {"M", "5"}}, 1},
        {"RESULT:=EDAD>1 O A>1 Y M>1;", {{"EDAD", "0"}, {"A", "5"}, {"M", "0"}}, 0},
        {"RESULT:=EDAD>1 O A>1 Y M>1;", {{"EDAD", "5"}, {"A", "0"}, {"M", "0"}}, 1},
        {"RESULT:=(A+M)-1;", {{"A", "5"}, {"M", "3"}}, 7},
        {"RESULT:=ABS(A-10);", {{"A", "5"}}, 5},
        {"RESULT:=MAX(V1..V5);",
         {{"V1", "1"}, {"V2", "7"}, {"V3", "100"}, {"V4", "3"}, {"V5", "2"}},
         7},
        {"RESULT:=SUMAFECHA(A; M; D; \"D\");", {{"A", "5"}, {"M", "3"}, {"D", "2"}}, 1917},
        {"RESULT:=CREARFECHA(A; M; D);", {{"A", "2001"}, {"M", "2"}, {"D", "30"}}, 36952},
        {"RESULT:=GRUPOS((EDAD>1));", {{"EDAD", "5"}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Empties the study so each case runs on a single record at index 0 holding only its own
        // cells.
        study.DeleteRecords(0, study.RecordCount() - 1);
        Record(c.cells);
        EXPECT_DOUBLE_EQ(RunOnCurrentRecord(QString::fromUtf8(c.text)), c.result);
    }
}

TEST_F(ExprCompilerRun, StoresTheValueIntoTheTarget)
{
    // One record with A=5 and M=3. EDAD is variable 0, so GetCellNumber(0, 0) reads the target
    // cell, expected to hold 5+3=8.
    Record({{"A", "5"}, {"M", "3"}});
    TCompExpAri compiler(&study, QStringLiteral("EDAD:=A+M;"));
    compiler.Compile();
    compiler.Run(2);
    EXPECT_EQ(study.GetCellNumber(0, 0), 8);
    EXPECT_EQ(compiler.GetResult(), 8);
    // A negative mode runs nothing.
    compiler.SetExpression(QStringLiteral("EDAD:=A-M;"));
    compiler.Compile();
    compiler.Run(-1);
    // The cell still holds 8, not 5-3=2, which shows the new code did not run.
    EXPECT_EQ(study.GetCellNumber(0, 0), 8);

    // The record selection over every record.
    Record({{"A", "0"}});
    // Together with the earlier record, the study now has three records: A=5, A=0 and A=7.
    Record({{"A", "7"}});
    compiler.SetExpression(QStringLiteral("REG_ACT:=A>1;"));
    compiler.Compile();
    // Mode 0 runs REG_ACT:=A>1 on each record, so selection follows A: 5>1 selects record 0, 0
    // leaves record 1 unselected, and 7>1 selects record 2.
    compiler.Run(0);
    EXPECT_TRUE(study.IsRecordSelected(0));
    EXPECT_FALSE(study.IsRecordSelected(1));
    EXPECT_TRUE(study.IsRecordSelected(2));
}

// ---- the code held ---------------------------------------------------------------------------

TEST_F(ExprCompiler, AFailedCompilationKeepsTheCodeHeldBefore)
{
    // Holds working code first, so each failure below can be compared against it.
    TCompExpAri compiler(&study, QStringLiteral("EDAD:=A+1;"));
    compiler.Compile();
    ASSERT_FALSE(compiler.Failed());
    const QString listing = compiler.Code().ListCode();

    // An unknown name, an argument of the wrong type and a syntax error each fail, and none of
    // them may replace the held code.
    const char *const failing[] = {"EDAD:=FOO;", "RESULT:=ABS(SEXO);", "EDAD:=5 6;"};
    for (const char *text : failing) {
        SCOPED_TRACE(text);
        compiler.SetExpression(QString::fromLatin1(text));
        compiler.Compile();
        EXPECT_TRUE(compiler.Failed());
        EXPECT_EQ(U8(compiler.Code().ListCode()), U8(listing));
    }
    compiler.SetExpression(QStringLiteral("EDAD:=M;"));
    compiler.Compile();
    EXPECT_FALSE(compiler.Failed());
    // A successful compile does replace the code: EDAD:=M becomes a single assignment of V7 into
    // V0.
    EXPECT_EQ(U8(compiler.Code().ListCode()), "1 RASIG V7, - -> V0 [0]\n2 FIN -, - -> - [255]");
}

TEST_F(ExprCompiler, CompilesOnlyWhenTheTextChanged)
{
    // NUEVA is not in the study yet, so the first compile fails. Dirty is true only until the text
    // set on the compiler has been compiled.
    TCompExpAri compiler(&study, QStringLiteral("RESULT:=NUEVA>1;"));
    EXPECT_TRUE(compiler.Dirty());
    compiler.Compile();
    EXPECT_TRUE(compiler.Failed());
    EXPECT_FALSE(compiler.Dirty());
    study.AddVariable(QStringLiteral("NUEVA"), VarKind::NumMet);
    // Adding the variable does not make the compiler dirty, so this Compile keeps the old failure
    // instead of compiling again.
    compiler.Compile();
    EXPECT_TRUE(compiler.Failed());
    // Setting the same text again marks the compiler dirty, and only then is the new variable
    // found.
    compiler.SetExpression(compiler.Expression());
    compiler.Compile();
    EXPECT_FALSE(compiler.Failed());
    EXPECT_EQ(compiler.ResultType(), ExprType::Logical);
}

TEST_F(ExprCompiler, SavesAndLoadsTheTextWithItsCode)
{
    // The condition mixes a list and a text constant, so the saved code holds more than plain
    // numbers.
    TCompExpAri compiler(&study, QStringLiteral("RESULT:=SEXO=(1;2) Y NOMBRE=\"Ana\";"));
    compiler.Compile();
    ASSERT_FALSE(compiler.Failed());
    ByteWriter writer;
    compiler.SaveToStream(writer);
    const QByteArray bytes = writer.data();
    // The text first, with its int32 length.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("22000000"));
    EXPECT_EQ(bytes.mid(4, 34), QByteArray("RESULT:=SEXO=(1;2) Y NOMBRE=\"Ana\";"));

    TCompExpAri loaded(&study, QString());
    loaded.Compile();
    ByteReader reader(bytes);
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    EXPECT_EQ(loaded.Expression(), compiler.Expression());
    // A loaded compiler is dirty: it holds the loaded code, but it has not compiled its text
    // itself, so its next Compile compiles that text again.
    EXPECT_TRUE(loaded.Dirty());
    EXPECT_EQ(U8(loaded.Code().ListCode()), U8(compiler.Code().ListCode()));

    // A damaged stream leaves no code.
    ByteReader cut(bytes.left(bytes.size() - 10));
    // Removing only the last ten bytes is enough to make the load fail, and the code held before
    // must be dropped, not left partly replaced.
    EXPECT_FALSE(loaded.LoadFromStream(cut));
    EXPECT_EQ(loaded.Code().InstructionCount(), 0);
    ByteReader empty{QByteArray()};
    // An empty stream fails as well.
    EXPECT_FALSE(loaded.LoadFromStream(empty));
}

TEST_F(ExprCompiler, AcceptsTextConstantsUpToTheStoredLength)
{
    // 255 characters is the longest text constant accepted; one more is refused with
    // ErrTextTooLong in ReportsTheErrorsOfWrongTexts.
    const QString text = QString(255, QLatin1Char('x'));
    TCompExpAri compiler(&study, QStringLiteral("NOMBRE:=\"") + text + QStringLiteral("\";"));
    compiler.Compile();
    EXPECT_FALSE(compiler.Failed());
    ByteWriter writer;
    compiler.SaveToStream(writer);
    TCompExpAri loaded(&study, QString());
    ByteReader reader(writer.data());
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    // GetString(0) must return all 255 characters after saving and loading, so storing the
    // constant does not shorten it.
    EXPECT_EQ(loaded.Code().GetString(0), text);
}

TEST_F(ExprCompiler, RefusesDeepNestingWithoutExhaustingTheStack)
{
    // 5000 nested parentheses must be refused with a single error, so the nesting depth is bounded
    // before it can exhaust the stack.
    const QString deep = QStringLiteral("RESULT:=") + QString(5000, QLatin1Char('(')) +
                         QStringLiteral("1") + QString(5000, QLatin1Char(')')) +
                         QStringLiteral(";");
    const Result result = Compile(deep);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.errors, 1);
    // Chained @ operators nest as well and are refused in the same way.
    EXPECT_TRUE(Compile(QStringLiteral("RESULT:=") + QString(5000, QLatin1Char('@')) +
                        QStringLiteral("SEXO;"))
                    .failed);
    // Nesting within the bound compiles.
    EXPECT_FALSE(Compile(QStringLiteral("RESULT:=") + QString(40, QLatin1Char('(')) +
                         QStringLiteral("1") + QString(40, QLatin1Char(')')) + QStringLiteral(";"))
                     .failed);
}

// ---- languages -------------------------------------------------------------------------------

TEST_F(ExprCompiler, ReadsTheKeywordsAndPartWordsOfTheInterfaceLanguage)
{
    // Loads the English texts and rebuilds the keyword tables, so later compilations read English
    // keywords such as AND and NOT.
    LoadLanguageTexts(QStringLiteral("en"));
    BuildKeywordTables();
    EXPECT_EQ(Compile(QStringLiteral("RESULT:=MAX(EDAD;1)>1 AND NOT EDAD<5;")).type,
              ExprType::Logical);
    // Y is no conjunction in English.
    EXPECT_TRUE(Compile(QStringLiteral("RESULT:=EDAD>1 Y EDAD<5;")).failed);
    // EXTRACTDATE with "Mon" compiles to EXTFEC with 1 as its second operand, while the Spanish
    // "Mes" is refused under the English table.
    EXPECT_EQ(U8(Compile(QStringLiteral("EDAD:=EXTRACTDATE(FECHA; \"Mon\");")).listing),
              "1 EXTFEC V4, 1 -> V0 [0]\n2 NADA -, - -> - [0]\n3 FIN -, - -> - [255]");
    EXPECT_TRUE(Compile(QStringLiteral("EDAD:=EXTRACTDATE(FECHA; \"Mes\");")).failed);

    // Under the internal table the Spanish keywords and part words are read.
    TCompExpAri compiler(&study, QStringLiteral("EDAD:=EXTRAEFECHA(FECHA; \"Mes\");"));
    {
        // The guard puts the compiler on the internal table for its scope only, and there the
        // Spanish keywords and part words compile even though English is loaded.
        const TKeywordTableGuard guard(compiler, KeywordTableInternal);
        compiler.Compile();
        EXPECT_FALSE(compiler.Failed());
    }
    EXPECT_EQ(compiler.KeywordTable(), KeywordTableCurrent);
    // Setting the same text again is what forces a new compilation, which fails again under the
    // current English table.
    compiler.SetExpression(compiler.Expression());
    compiler.Compile();
    EXPECT_TRUE(compiler.Failed());
}

// ---- the shared compiler and nested validation ---------------------------------------------

TEST_F(ExprCompiler, EachStudyHasItsCompilerAndTheSharedOneIsTheCurrentStudys)
{
    {
        // Making the study current makes StudyCompiler() return this study's own compiler, bound
        // to it.
        const TCurrentStudyScope current(&study);
        EXPECT_EQ(&StudyCompiler(), &study.Compiler());
        EXPECT_EQ(StudyCompiler().Study(), &study);
        StudyCompiler().SetExpression(QStringLiteral("RESULT:=EDAD>1;"));
        StudyCompiler().Compile();
        EXPECT_FALSE(StudyCompiler().Failed());
        // A second, empty study made current inside the first scope takes over StudyCompiler()
        // until its own scope ends.
        TEstudi other;
        const TCurrentStudyScope otherCurrent(&other);
        EXPECT_EQ(&StudyCompiler(), &other.Compiler());
        EXPECT_EQ(StudyCompiler().Study(), &other);
        // The other study's compiler knows none of this study's names.
        StudyCompiler().SetExpression(QStringLiteral("RESULT:=EDAD>1;"));
        StudyCompiler().Compile();
        EXPECT_TRUE(StudyCompiler().Failed());
    }
    // Once both scopes end, the shared compiler belongs to StartStudy() again.
    EXPECT_EQ(StudyCompiler().Study(), StartStudy());
    // A study keeps its compiler, and what it compiled, while it is not current.
    EXPECT_EQ(study.Compiler().Expression(), QStringLiteral("RESULT:=EDAD>1;"));
    EXPECT_FALSE(study.Compiler().Failed());
}

TEST_F(ExprCompiler, ValidatingAConditionLeavesTheCompilationInProgressIntact)
{
    // The shared compiler is the study's own, so setting its log switch changes the study's
    // compiler.
    const TCurrentStudyScope current(&study);
    TCompExpAri &shared = StudyCompiler();
    shared.SetLogSwitch(true);
    // The quoted condition of COND.SUMA is validated while this text compiles, and the outer code
    // must still come out whole, with the condition kept as a text operand of CSUMA.
    shared.SetExpression(QStringLiteral("EDAD:=COND.SUMA(EDAD; \"SEXO=1\")+1;"));
    shared.Compile();
    EXPECT_FALSE(shared.Failed());
    EXPECT_EQ(U8(shared.Code().ListCode()),
              "1 CSUMA V0, \"SEXO=1\" -> T1 [0]\n2 RSUM T1, 1 -> V0 [0]\n3 NADA -, - -> - [0]\n"
              "4 FIN -, - -> - [255]");
    // The inner compilation's own errors stay out of the outer log.
    shared.SetExpression(QStringLiteral("EDAD:=COND.SUMA(EDAD; \"SEXO=\")+FOO;"));
    shared.Compile();
    EXPECT_TRUE(shared.Failed());
    // Only the outer reports appear: FOO is unknown (72), and the sum then has mismatched types
    // (84). The failing inner "SEXO=" adds nothing to the log.
    EXPECT_EQ(U8(shared.ErrorLog()), U8(Log({{35, 72}, {36, 84}})));
    shared.SetLogSwitch(false);
}

// ---- missing values and the old notation ----------------------------------------------------

TEST_F(ExprCompilerRun, SummarisesTheInputsOfAMissingResult)
{
    // Each row sets EDAD and A to the given cell texts and expects the same code from both ways of
    // asking. Per the table, the result is "-" when both inputs are "-", "" when both are empty,
    // and "&" for the mixed rows.
    const struct
    {
        const char *edad;
        const char *a;
        const char *code;
    } cases[] = {
        {"-", "-", "-"}, // every input filtered
        {"-", "", "&"},  // something other than filtered
        {"", "", ""},    // no input has a value
        {"5", "-", "&"}, //
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.edad) + "|" + c.a);
        study.DeleteRecords(0, study.RecordCount() - 1);
        Record({{"EDAD", c.edad}, {"A", c.a}});
        // From the code the compiler holds for the condition.
        TCompExpAri compiler(&study, QStringLiteral("RESULT:=EDAD>1 Y A>1;"));
        compiler.Compile();
        EXPECT_EQ(U8(compiler.GetMissingValueCode(QStringLiteral("EDAD>1 Y A>1"))), c.code);
        // From the names in the text otherwise.
        TCompExpAri other(&study, QString());
        // The quoted "A" is read as the variable A, so this path sees the same two inputs as the
        // compiled one.
        EXPECT_EQ(U8(other.GetMissingValueCode(QStringLiteral("EDAD>1 Y \"A\">1"))), c.code);
    }
    TCompExpAri compiler(&study, QString());
    // A condition with no variables yields "-", the same code as the row where every input is "-".
    EXPECT_EQ(U8(compiler.GetMissingValueCode(QStringLiteral("1>0"))), "-");
    // A name that is no variable counts as an empty input.
    EXPECT_EQ(U8(compiler.GetMissingValueCode(QStringLiteral("FOO>1"))), "");
}

TEST_F(ExprCompiler, WritesConditionsInTheOldNotation)
{
    TCompExpAri compiler(&study, QString());
    const struct
    {
        const char *text;
        const char *old;
    } cases[] = {
        {"EDAD>18 Y NOMBRE=\"Juan\"", "\"EDAD\" > 18 Y \"NOMBRE\" = \"Juan\" "},
        {"EDAD=& O EDAD=-", "\"EDAD\" = \"&\" O \"EDAD\" = \"-\" "},
        {"EDAD<>+", "\"EDAD\" <> \"+\" "},
        // "|" is the empty text: quoted it would be the text "|".
        {"NOMBRE=\"\" O NOMBRE=|", "\"NOMBRE\" = \"\" O \"NOMBRE\" = | "},
        {"SEXO=(1;2) {comentario}", "\"SEXO\" = ( 1 ; 2 ) "},
        {"", ""},
    };
    // In the old notation every variable name is quoted, tokens are separated by single spaces
    // with one after the last, comments are dropped, and the signs &, - and + become quoted texts.
    for (const auto &c : cases)
        EXPECT_EQ(U8(compiler.ConvertToOldFormat(QString::fromUtf8(c.text))), c.old) << c.text;
}

TEST_F(ExprCompiler, ReadsConditionsInTheOldNotation)
{
    TCompExpAri compiler(&study, QString());
    const struct
    {
        const char *old;
        const char *text;
    } cases[] = {
        {"\"P-1\" = \"&\"", "P_1  =  &"},          // a name with "-" gets "_"
        {"\"P.1\" = 1", "P_1  = 1"},               // and with "."
        {"\"NOMBRE\" = \"-\"", "NOMBRE  = \"-\""}, // a text variable keeps "-"
        {"\"EDAD\" = \"-\"", "EDAD  =  -"},        //
        {"\"FOO\" = \"&\"", "\"FOO\" =  &"},       // no variable, no text
        {"[\"EDAD\" = 1] Y {\"A B\" = 2}", "( EDAD  = 1) Y (\"A B\" = 2)"}, //
        {"\"EDAD\" = \"abc", "EDAD  = \"abc"}, // an open quote ends the scan
        {"  \"edad\" > 1  ", "edad  > 1"},     //
        {"\"EDAD\" = \"+\"", "EDAD  =  +"},      // every quoted sign is unquoted
        {"\"EDAD\" = \"|\"", "EDAD  =  |"},      //
        {"\"NOMBRE\" = \"SEXO\" O \"SEXO\" = 1", // a text compared stays a text
         "NOMBRE  = \"SEXO\" O  SEXO  = 1"},
        {"\"NOMBRE\" = ( \"A\" ; \"EDAD\" ) Y \"EDAD\" > 1", "NOMBRE  = ( \"A\" ; \"EDAD\" ) Y  EDAD  > 1"},
    };
    // Reading back unquotes the names of existing variables and turns "-" or "." in a quoted name
    // into "_" when that names a variable. Brackets and braces become parentheses and quoted signs
    // are unquoted, but a quoted name of no variable stays quoted, and a text compared with a text
    // variable stays a text.
    for (const auto &c : cases)
        EXPECT_EQ(U8(compiler.ConvertFromOldFormat(QString::fromUtf8(c.old))), c.text) << c.old;

    // A condition goes to the old notation and back to the same code.
    const QString condition = QStringLiteral("EDAD>18 Y NOMBRE=\"Juan\" O EDAD=- O SEXO=(1;2)");
    // The round trip may change spacing and quoting, so the check compares compiled listings
    // rather than texts.
    const QString back = compiler.ConvertFromOldFormat(compiler.ConvertToOldFormat(condition));
    EXPECT_EQ(U8(Compile(QStringLiteral("RESULT:=") + back + QStringLiteral(";")).listing),
              U8(Compile(QStringLiteral("RESULT:=") + condition + QStringLiteral(";")).listing));
}

} // namespace
