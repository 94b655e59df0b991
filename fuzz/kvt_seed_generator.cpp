// Writes a handful of small "KVT4.0" study files that together reach every block of the format:
// every kind of variable with values and missing answers, codes, rules, bases, groups, record
// lists, computed variables, compact and plain columns, a study written with another decimal
// character; each also in the two older formats. Small files of the shapes that once took
// minutes to open (many variables of one name, many controls or codes on one variable, many
// variables, records without a stored variable) join them, and one of what the older formats
// once read back wrong (the empty text in a condition, equal controls, range bounds). They are
// the starting corpus of the readers' fuzzers.
//
// Usage: kvt_seed_generator <folder>

#include "fuzz/FuzzEnvironment.h"

#include "HostileFiles.h"

#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/GruposVar.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableSinonimo.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

struct KindSample
{
    const char *name;
    int kind;
    const char *value; // an ordinary answer typed in record 0
};

// One variable of every kind, in kind order.
const KindSample Samples[] = {
    {"CAT", VarKind::CatNom, "2"},
    {"MUL", VarKind::Multiple, "1;3"},
    {"MET", VarKind::NumMet, "1,5"},
    {"ORD", VarKind::NumOrd, "7"},
    {"ALF", VarKind::Alfanumerica, "Texto \xc3\xb1 \xe2\x82\xac"},
    {"FEC", VarKind::Fecha, "01/02/2003"},
    {"HOR", VarKind::Hora, "10:20:30"},
    {"FH", VarKind::FechaHora, "01/02/2003 10:20:30"},
    {"ORDEN", VarKind::Orden, ""},
    {"ALEA", VarKind::Aleatoria, ""},
    {"FGRAB", VarKind::FecGrab, ""},
    {"SIN", VarKind::Sinonimo, ""},
    {"EXP", VarKind::ExpAri, ""},
    {"VIR", VarKind::Virtual, ""},
    {"HGRAB", VarKind::HorGrab, ""},
    {"LOG", VarKind::Booleana, "1"},
};

// Makes the study current while it is built: rules and bases compile against it.
class CurrentScope
{
public:
    explicit CurrentScope(TEstudi &study) : m_previous(CurrentStudy()) { SetCurrentStudy(&study); }
    ~CurrentScope() { SetCurrentStudy(m_previous); }
    CurrentScope(const CurrentScope &) = delete;
    CurrentScope &operator=(const CurrentScope &) = delete;

private:
    TEstudi *m_previous;
};

bool g_failed = false;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "kvt_seed_generator: %s failed\n", what);
        g_failed = true;
    }
}

void Save(TEstudi &study, const QString &folder, const char *name, bool withData)
{
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    Check(study.SaveToFile(path, withData), name);
    // The same study in both older formats, for the older files' reader.
    if (withData) {
        Check(study.SaveToOldFile(folder + QStringLiteral("/old15-") + QString::fromLatin1(name),
                                  true),
              name);
        Check(study.SaveToOldFile(folder + QStringLiteral("/old10-") + QString::fromLatin1(name),
                                  false),
              name);
    }
}

// Record 0 ordinary answers, records 1-4 "+", "&", "-" and empty.
void BuildEveryKind(TEstudi &study)
{
    const CurrentScope current(study);
    for (const KindSample &sample : Samples)
        Check(study.AddVariable(QString::fromLatin1(sample.name), sample.kind) >= 0, "variable");
    const QString answers[] = {QString(), QStringLiteral("+"), QStringLiteral("&"),
                               QStringLiteral("-"), QString()};
    for (int record = 0; record < 5; ++record) {
        Check(study.AppendRecord(true) == record, "record");
        for (int v = 0; v < study.VariableCount(); ++v) {
            const QString text =
                record == 0 ? QString::fromUtf8(Samples[v].value) : answers[record];
            study.SetCellText(record, v, text);
        }
    }
    if (auto *synonym = dynamic_cast<TVariableSinonimo *>(study.VariableAt(11)))
        synonym->SetTarget(study.GetVariable(2));
    study.VariableAt(12)->SetDefaultValue(QStringLiteral("MET * 2 + ORD"));
    study.VariableAt(13)->AddCode(QStringLiteral("Bajo"), QStringLiteral("MET < 2"));
    study.VariableAt(13)->AddCode(QStringLiteral("Alto"), QStringLiteral("ORD >= 5"));

    study.SetDescription(QString::fromUtf8("Estudio semilla \xc3\xb1"));
    TVariable *categorical = study.VariableAt(0);
    categorical->SetLabel(QStringLiteral("Edad del entrevistado"));
    Check(categorical->AddCode(QStringLiteral("Uno"), QStringLiteral("1")), "code");
    Check(categorical->AddCode(QStringLiteral("Dos"), QStringLiteral("2")), "code");
    Check(study.VariableAt(1)->AddCode(QStringLiteral("Rojo"), QStringLiteral("1")), "code");
    Check(study.VariableAt(1)->AddCode(QStringLiteral("Azul"), QStringLiteral("3")), "code");
    Check(study.VariableAt(2)->AddCode(QStringLiteral("Poco"), QStringLiteral("0_1,5")), "code");
    Check(study.VariableAt(4)->AddCode(QStringLiteral("A"), QStringLiteral("\"A\"_\"M\"")), "code");
    categorical->StatLabels[0] = QStringLiteral("Media X");
    study.VariableAt(3)->SetValuesText(QStringLiteral("1_9"));

    study.Groups().AddGroup(QStringLiteral("G1"), QStringLiteral("Grupo uno"));
    study.Groups().SetVariableGroup(0, 0);
    study.Groups().SetVariableGroup(2, 0);

    TPropietats &properties = study.Properties();
    properties.RecordListA.Add(1);
    properties.RecordListA.Add(3);
    properties.RecordListB.Add(2);
    properties.RecordListText = QStringLiteral("bloqueados");
    properties.WeightVariable = 2;
    properties.Weighted = true;
    properties.TextMedia = QStringLiteral("Mediana");

    Check(study.AddJump(0, QStringLiteral("MET"), true, QStringLiteral("Salta"),
                        QStringLiteral("CAT = 1")),
          "jump");
    Check(study.AddFilter(2, QStringLiteral("ALF"), true, QStringLiteral("Filtra"),
                          QStringLiteral("CAT = 2 O MET > 3,25")),
          "filter");
    Check(
        study.AddControl(2, QStringLiteral("MET > 100,5"), QStringLiteral("Demasiado"), true, true),
        "control");
    Check(
        study.AddControl(4, QStringLiteral("ALF = \"1,5\""), QStringLiteral("Texto"), false, true),
        "control");
    Check(study.SetBase(QStringLiteral("B1"), QStringLiteral("CAT = 1"), true), "base");
    auto extra = std::make_unique<TBase>(QStringLiteral("EXTRA"));
    Check(extra->SetText(QStringLiteral("MET > 2")), "extra base");
    Check(study.ExtraBases().Add(std::move(extra)), "extra base");
}

// Columns of some length: a categorical column with few values (one byte per record) and one
// with many (four bytes per record), long multiple-response lists and long texts.
void BuildColumns(TEstudi &study)
{
    const CurrentScope current(study);
    const int few = study.AddVariable(QStringLiteral("POCOS"), VarKind::CatNom);
    const int many = study.AddVariable(QStringLiteral("MUCHOS"), VarKind::CatNom);
    const int multiple = study.AddVariable(QStringLiteral("MARCAS"), VarKind::Multiple);
    const int text = study.AddVariable(QStringLiteral("TEXTO"), VarKind::Alfanumerica);
    const int real = study.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
    const int date = study.AddVariable(QStringLiteral("DIA"), VarKind::Fecha);
    const int logical = study.AddVariable(QStringLiteral("SINO"), VarKind::Booleana);
    for (int record = 0; record < 300; ++record) {
        study.AppendRecord(true);
        study.SetCellText(record, few, QString::number(record % 4 + 1));
        study.SetCellText(record, many, QString::number(record * 7 - 100));
        study.SetCellText(record, multiple,
                          QStringLiteral("%1;%2;%3").arg(record % 5).arg(record % 7 + 10).arg(99));
        study.SetCellText(record, text, QString(record % 40, QChar(0xe1 + record % 10)));
        study.SetCellText(record, real, QString::number(record) + QStringLiteral(",25"));
        study.SetCellText(record, date, QStringLiteral("%1/03/2001").arg(record % 28 + 1));
        study.SetCellText(record, logical, QString::number(record % 2));
    }
    // Entry fields left unsized are sized when the file is opened.
    for (int v = 0; v < study.VariableCount(); ++v)
        study.VariableAt(v)->RecordingField = 0;
}

// Conditions written where '.' was the decimal character; opening rewrites their numbers.
void BuildOtherDecimalCharacter(TEstudi &study)
{
    const CurrentScope current(study);
    study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    study.AddVariable(QString::fromUtf8("PONDERACI\xc3\x93N"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("B"), VarKind::CatNom);
    study.AppendRecord(true);
    study.SetCellText(0, 0, QStringLiteral("2,5"));
    study.Properties().DecimalChar = QLatin1Char('.');
    study.AddJump(0, QStringLiteral("B"), false, QStringLiteral("Salta"),
                  QStringLiteral("A > 1.5"));
    study.AddFilter(0, QStringLiteral("B"), false, QStringLiteral("Filtra"),
                    QStringLiteral("A = 2.25 O B = \"1.5\""));
    study.AddControl(0, QStringLiteral("A < 3.75 Y A > 0.5"), QStringLiteral("Fuera"), true, false);
    // Both bounds of a range are numbers to rewrite.
    study.AddControl(0, QStringLiteral("A = (1.5_2.5;3.25_)"), QStringLiteral("Rango"), false,
                     false);
    study.SetBase(QStringLiteral("B2"), QStringLiteral("A >= 0.75"), false);
}

// What the older formats once read back wrong: the empty text in a condition, and stored
// controls equal to each other beside the one a values text builds.
void BuildOlderFormatTraps(TEstudi &study)
{
    const CurrentScope current(study);
    const int name = study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    const int number = study.AddVariable(QStringLiteral("V"), VarKind::NumMet);
    study.VariableAt(number)->SetValuesText(QStringLiteral("1_5"));
    for (int i = 0; i < 2; ++i)
        Check(study.AddControl(number, QStringLiteral("V > 7"), QString(), false, true),
              "control");
    Check(study.AddJump(name, QStringLiteral("V"), true, QString(), QStringLiteral("NOMBRE = |")),
          "jump");
    const char *names[] = {"", "|", "Ana"};
    for (int record = 0; record < 3; ++record) {
        Check(study.AppendRecord(true) == record, "record");
        study.SetCellText(record, name, QString::fromLatin1(names[record]));
        study.SetCellText(record, number, QString::number(record + 1));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvt_seed_generator <folder>\n");
        return 2;
    }
    vexaldrin::fuzz::SetUpQuietEnvironment();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    {
        TEstudi study;
        Save(study, folder, "empty.kvt", true);
    }
    {
        TEstudi study;
        BuildEveryKind(study);
        Save(study, folder, "every-kind.kvt", true);
        Save(study, folder, "every-kind-definitions.kvt", false);
    }
    {
        TEstudi study;
        BuildColumns(study);
        Save(study, folder, "columns.kvt", true);
    }
    {
        TEstudi study;
        BuildOtherDecimalCharacter(study);
        Save(study, folder, "decimal-point.kvt", true);
    }
    {
        TEstudi study;
        BuildOlderFormatTraps(study);
        Save(study, folder, "older-format-traps.kvt", true);
    }
    const auto path = [&folder](const char *name) {
        return folder + QLatin1Char('/') + QString::fromLatin1(name);
    };
    Check(WriteEqualNamesFile(path("hostile-equal-names.kvt"), 64), "equal names");
    Check(WriteManyControlsFile(path("hostile-many-controls.kvt"), 64), "many controls");
    Check(WriteDistinctVariablesFile(path("hostile-many-variables.kvt"), 256, false),
          "many variables");
    Check(WriteDistinctVariablesFile(path("hostile-many-variables-4.kvt"), 256, true),
          "many variables");
    Check(WriteManyCodesFile(path("hostile-many-codes.kvt"), 256, false), "many codes");
    Check(WriteManyCodesFile(path("hostile-many-codes-4.kvt"), 256, true), "many codes");
    Check(WriteComputedOnlyFile(path("hostile-computed-only.kvt"), 16), "computed only");
    return g_failed ? 1 : 0;
}
