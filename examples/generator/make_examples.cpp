// Writes the example studies of the examples folder: a household survey (household.kvt) and a
// small study (small.kvt). scripts/make-examples.sh runs it; a test checks that the committed
// files are exactly what it writes, so the same program and seed must give the same bytes on
// every machine.
//
// Usage: make_examples <output folder>

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/GruposVar.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/Conversions.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexaldrin::TDateTime;

// Fixed seed of the household survey; each value the survey holds comes from this one generator,
// so changing the seed changes every record of household.kvt.
constexpr std::uint64_t HouseholdSeed = 0x5eed2024;
// Records appended to the household study; the interview days are spread over these records by
// integer division, so changing the count also moves the days.
constexpr int HouseholdRecords = 200;

// A generator whose numbers are the same on every machine and library (splitmix64; the
// standard distributions may differ between libraries).
class Random
{
public:
    // The state is the seed itself; two generators with the same seed give the same sequence.
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // Each call advances the state by a fixed step and mixes the result with shifts, xors and
    // multiplications, all in unsigned 64-bit arithmetic whose wraparound is defined, so the
    // sequence does not depend on compiler or platform.
    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0..n-1.
    int Below(int n) { return n <= 0 ? 0 : int(Next() % std::uint64_t(n)); }
    // Both bounds are included: Between(9, 20) is 9 + Below(12), so 9 to 20.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // True for Below(100) in 0..percent-1, so Chance(4) holds for 4 of the 100 outcomes.
    bool Chance(int percent) { return Below(100) < percent; }
    // An index drawn by the weights.
    int Weighted(const std::vector<int> &weights)
    {
        // Weights are summed to find the range of the draw; the draw then walks the weights,
        // subtracting each one until it falls inside one.
        int total = 0;
        for (const int weight : weights)
            total += weight;
        // For {62, 14, 20, 4} the total is 100; a draw of 70 passes the first weight (70 - 62 = 8)
        // and lands in the second, so the index is 1.
        int draw = Below(total);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            // A zero weight is never chosen while the total is positive, since the draw must be
            // below it; ESTCIV and SITLAB rely on this to exclude codes for some ages.
            if (draw < weights[i])
                return int(i);
            draw -= weights[i];
        }
        // Reached only when no weight took the draw, which with a positive total cannot happen
        // because the draw is below the total; with all weights zero the draw is 0 and the last
        // index is returned.
        return int(weights.size()) - 1;
    }

private:
    // Sole state of the generator; the order of the calls therefore fixes every value, and adding
    // or moving one draw changes all values drawn after it.
    std::uint64_t m_state;
};

// Turns every refusal by the model into an exception, which main reports and turns into exit code
// 1.
void Require(bool condition, const std::string &what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The literals in this file are UTF-8 text, so accented labels and names must be read as UTF-8 to
// reach the study intact.
QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Settings and regional settings of their own, so that nothing of the machine's or the user's
// reaches the files.
class PinnedEnvironment
{
public:
    // Writes its own regional settings file into a fresh temporary folder and points the program's
    // configuration there before reloading the format settings, so dates, times and decimals are
    // written the same way on any machine.
    PinnedEnvironment()
    {
        Require(m_dir.isValid(), "no temporary folder");
        // Set before the settings are reloaded so that the reload reads the file written here and
        // not the user's configuration.
        qputenv("VEXALDRIN_CONFIG_DIR", m_dir.path().toUtf8());
        QFile ini(m_dir.filePath(QStringLiteral("win.ini")));
        Require(ini.open(QIODevice::WriteOnly | QIODevice::Truncate), "win.ini");
        // Pins the separators the answers in this file are typed with: slash in dates, colon in
        // times, comma as decimal point and semicolon between the codes of a multiple answer.
        ini.write("[Intl]\r\n"
                  "sDate=/\r\n"
                  "sTime=:\r\n"
                  "sDecimal=,\r\n"
                  "sThousand=.\r\n"
                  "sList=;\r\n"
                  "sShortDate=dd/MM/yyyy\r\n"
                  "sTimeFormat=HH:mm:ss\r\n");
        ini.close();
        // Needs the file complete and closed first, hence after close.
        vexaldrin::ReloadFormatSettings();
    }
    // Copying is forbidden because the recording clock captures this object's address; a copy
    // would keep reading the original's clock.
    PinnedEnvironment(const PinnedEnvironment &) = delete;
    PinnedEnvironment &operator=(const PinnedEnvironment &) = delete;

    // What the recording date and time variables read.
    void SetClock(TDateTime now) { m_clock = now; }

private:
    // Declared first so the folder exists before the constructor body writes into it, and is
    // removed last, after the clock stops being used.
    QTemporaryDir m_dir;
    TDateTime m_clock = 0;
    // Installs a clock that returns m_clock at each read, so each SetClock call changes what the
    // next record's recording date and time become; m_clock is declared before it so it is
    // initialised before the clock can be read.
    TScopedRecordingClock m_recordingClock{[this] { return m_clock; }};
};

// Makes the study current while it is built: its rules and condition codes compile against it.
class CurrentStudyScope
{
public:
    // Remembers whatever study was current and restores it on destruction; main declares the scope
    // after its study, so the current study reverts before that study is destroyed.
    explicit CurrentStudyScope(TEstudi &study) : m_previous(CurrentStudy())
    {
        SetCurrentStudy(&study);
    }
    ~CurrentStudyScope() { SetCurrentStudy(m_previous); }
    CurrentStudyScope(const CurrentStudyScope &) = delete;
    CurrentStudyScope &operator=(const CurrentStudyScope &) = delete;

private:
    TEstudi *m_previous;
};

// Building a study by names, failing loudly on anything the model refuses.
class Builder
{
public:
    // Holds a reference only: the study must outlive the builder.
    explicit Builder(TEstudi &study) : m_study(study) {}

    // Checks that the stored name equals the requested one, so a name the model rejects or alters
    // stops the run instead of leaving later lookups to miss.
    int Variable(const char *name, int kind, const char *label)
    {
        const int index = m_study.AddVariable(Text(name), kind);
        Require(index >= 0 && m_study.GetVariableName(index) == Text(name),
                std::string("variable ") + name);
        m_study.VariableAt(index)->SetLabel(Text(label));
        return index;
    }
    // Any misspelt name in a rule, group or record reaches here and throws, naming the variable.
    int Index(const char *name) const
    {
        const int index = m_study.IndexOfVariable(Text(name));
        Require(index >= 0, std::string("no variable ") + name);
        return index;
    }
    TVariable &At(const char *name) const { return *m_study.VariableAt(Index(name)); }

    // Codes as (label, values).
    void Codes(const char *name, const std::vector<std::pair<const char *, const char *>> &codes)
    {
        // Each value text may be a single value, a list such as "3;4" or a span such as "6_7", as
        // ESTUDIOS shows.
        for (const auto &[label, values] : codes)
            Require(At(name).AddCode(Text(label), Text(values)),
                    std::string("code ") + label + " of " + name);
    }
    // Codes numbered from 1.
    void NumberedCodes(const char *name, const std::vector<const char *> &labels)
    {
        // The first label gets "1", the next "2" and so on, so the order of the labels fixes the
        // codes that records use.
        int number = 1;
        for (const char *label : labels)
            Require(At(name).AddCode(Text(label), QString::number(number++)),
                    std::string("code ") + label + " of " + name);
    }
    // Bounds are a from_to pair where either end may be empty for an open range, as in "_60" and
    // "120_".
    void Ranges(const char *name, const std::vector<std::pair<const char *, const char *>> &ranges)
    {
        for (const auto &[range, bounds] : ranges)
            Require(At(name).AddRange(Text(range), Text(bounds)),
                    std::string("range ") + range + " of " + name);
    }
    // The target is the variable the entry moves to when the condition holds; the condition is
    // compiled against the current study, so every variable it names must already exist.
    void Jump(const char *name, const char *target, const char *condition, const char *message)
    {
        Require(m_study.AddJump(Index(name), Text(target), true, Text(message), Text(condition)),
                std::string("jump of ") + name);
    }
    void Filter(const char *name, const char *target, const char *condition, const char *message)
    {
        Require(m_study.AddFilter(Index(name), Text(target), true, Text(message), Text(condition)),
                std::string("filter of ") + name);
    }
    void Control(const char *name, const char *condition, const char *message, bool warning)
    {
        Require(m_study.AddControl(Index(name), Text(condition), Text(message), warning, true),
                std::string("control of ") + name);
    }
    // Reads the base back and compares its expression, so a base stored with a different condition
    // is also an error.
    void Base(const char *name, const char *condition)
    {
        Require(m_study.SetBase(Text(name), Text(condition), true) &&
                    m_study.GetBaseExpression(m_study.IndexOfBase(Text(name))) == Text(condition),
                std::string("base ") + name);
    }
    // Groups are addressed by position, so the new group is taken to be the last one and its
    // stored name confirms that.
    void Group(const char *name, const char *description, const std::vector<const char *> &members)
    {
        m_study.AddGroup(Text(name), Text(description));
        // The group's index, used for each member below.
        const int group = m_study.GroupCount() - 1;
        Require(m_study.GetGroupName(group) == Text(name), std::string("group ") + name);
        for (const char *member : members)
            m_study.SetVariableGroup(Index(member), group);
    }
    // One record: the answers typed, by variable name; the variables filled by the program take
    // their own values when the record is added.
    void Record(const std::map<std::string, QString> &answers)
    {
        // The record is appended before its cells are set; the variables the program fills take
        // their values here, reading the clock set by the caller.
        const int record = m_study.AppendRecord(true);
        Require(record >= 0, "record");
        // Cells are filled in the map's alphabetical order of names, not in questionnaire order; a
        // name that is not a variable throws.
        for (const auto &[name, text] : answers)
            m_study.SetCellText(record, Index(name.c_str()), text);
    }
    // Every variable gets the entry size that opening the file would give it, so that the file
    // reads back to what was written.
    void SizeEntryFields()
    {
        // Variables whose value kind, taken modulo 128, is Multiple keep their field as it is;
        // every other variable gets the computed entry size.
        for (int v = 0; v < m_study.VariableCount(); ++v)
            if (m_study.VariableAt(v)->GetValueKind() % 128 != VarKind::Multiple)
                m_study.VariableAt(v)->RecordingField = m_study.ComputeEntrySize(v);
    }

private:
    TEstudi &m_study;
};

// Gives the text form used for date answers such as FECHA_ENT, FNAC_SP and the date part of CITA.
QString DateText(TDateTime date)
{
    return vexaldrin::FormatDateTime(QStringLiteral("dd/mm/yyyy"), date);
}

// Pads both parts to two digits with seconds zero: TimeText(9, 5) is "09:05:00".
QString TimeText(int hour, int minute)
{
    return QStringLiteral("%1:%2:00")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// A number of hundredths written with a decimal comma and no trailing zeros.
QString Decimal(int hundredths)
{
    // Integer division gives the whole part: 1250 hundredths give "12", then cents 50 give ",5",
    // so "12,5"; 1205 gives "12,05", 55 gives "0,55" and 100 gives just "1".
    QString text = QString::number(hundredths / 100);
    const int cents = hundredths % 100;
    if (cents != 0)
        text += QLatin1Char(',') + (cents % 10 == 0
                                        ? QString::number(cents / 10)
                                        : QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0')));
    return text;
}

// Codes drawn each with its own chance, joined by the list separator; "" when none is drawn.
QString Choose(Random &random, const std::vector<int> &percents)
{
    // Each code is drawn independently: with {74, 14, 31} a draw may give "1;3", "2" or nothing;
    // codes stay in ascending order.
    QStringList codes;
    for (std::size_t i = 0; i < percents.size(); ++i)
        if (random.Chance(percents[i]))
            codes << QString::number(i + 1);
    return codes.join(QLatin1Char(';'));
}

// ---- the household survey ---------------------------------------------------------------------

struct Municipality
{
    // Place name written as is into MUNICIPIO.
    const char *name;
    // Must be one of the six TAMHAB codes, since it is written straight into that answer.
    int size; // code of TAMHAB
};

struct Province
{
    const char *name;
    int weight;
    std::vector<Municipality> municipalities;
};

// Built once on first call; the order of the provinces fixes the PROVINCIA codes, index plus one,
// both when defining the codes and when drawing answers, so reordering it changes the data.
const std::vector<Province> &Provinces()
{
    // The weight is the relative chance of a province being drawn; the weights sum to 100, and its
    // municipalities are then drawn with equal chance.
    static const std::vector<Province> provinces = {
        {"Madrid",
         20,
         {{"Madrid", 6},
          {"Alcalá de Henares", 5},
          {"Getafe", 5},
          {"Colmenar Viejo", 4},
          {"Buitrago del Lozoya", 1}}},
        {"Barcelona",
         18,
         {{"Barcelona", 6},
          {"L'Hospitalet de Llobregat", 5},
          {"Sabadell", 5},
          {"Vic", 4},
          {"Berga", 3}}},
        {"Valencia", 12, {{"València", 6}, {"Gandia", 4}, {"Xàtiva", 3}, {"Requena", 3}}},
        {"Sevilla", 10, {{"Sevilla", 6}, {"Dos Hermanas", 5}, {"Écija", 3}, {"Carmona", 3}}},
        {"Zaragoza", 7, {{"Zaragoza", 6}, {"Calatayud", 3}, {"Tarazona", 2}}},
        {"Málaga", 9, {{"Málaga", 6}, {"Marbella", 5}, {"Ronda", 3}, {"Nerja", 3}}},
        {"A Coruña", 7, {{"A Coruña", 5}, {"Santiago de Compostela", 5}, {"Betanzos", 2}}},
        {"Bizkaia", 7, {{"Bilbao", 6}, {"Getxo", 4}, {"Durango", 3}, {"Bermeo", 3}}},
        {"Las Palmas", 6, {{"Las Palmas de Gran Canaria", 6}, {"Arrecife", 4}, {"Teror", 2}}},
        {"Valladolid", 4, {{"Valladolid", 6}, {"Medina del Campo", 3}, {"Peñafiel", 1}}},
    };
    return provinces;
}

// Defines variables, codes, rules, bases, groups and weighting; it runs with the study current
// because rule conditions and virtual codes compile against the variables already added.
void DefineHousehold(Builder &b, TEstudi &study)
{
    study.SetDescription(Text("Encuesta de condiciones de vida de los hogares 2024 (datos de "
                              "ejemplo, sin valor estadístico)"));

    // Identification of the interview.
    b.Variable("NUMREG", VarKind::Orden, "Número de registro");
    // The number printed on the paper questionnaire, by which the verification finds a record.
    b.Variable("CUESTIONARIO", VarKind::NumOrd, "Número de cuestionario");
    b.Variable("ENCUESTADOR", VarKind::CatNom, "Código del encuestador");
    b.NumberedCodes("ENCUESTADOR", {"Ana Belén Ortiz", "Jordi Puig", "Lucía Fernández",
                                    "Xabier Etxeberria", "Rocío Jiménez", "Manuel Castaño"});
    b.Variable("FECHA_ENT", VarKind::Fecha, "Fecha de la entrevista");
    b.Codes("FECHA_ENT", {{"Primera oleada (marzo)", "01/03/2024_31/03/2024"},
                          {"Segunda oleada (abril)", "01/04/2024_30/04/2024"}});
    b.Variable("HORA_INI", VarKind::Hora, "Hora de inicio de la entrevista");
    b.Codes("HORA_INI", {{"Mañana", "08:00_14:59"}, {"Tarde", "15:00_20:59"}});
    b.Variable("PROVINCIA", VarKind::CatNom, "Provincia");
    // Collects the province names in table order so their numbered codes match the indices drawn
    // in FillHousehold.
    std::vector<const char *> provinces;
    for (const Province &province : Provinces())
        provinces.push_back(province.name);
    b.NumberedCodes("PROVINCIA", provinces);
    b.Variable("MUNICIPIO", VarKind::Alfanumerica, "Municipio de residencia");
    b.Variable("TAMHAB", VarKind::CatNom, "Tamaño del municipio (habitantes)");
    b.NumberedCodes("TAMHAB", {"Hasta 2.000", "De 2.001 a 10.000", "De 10.001 a 50.000",
                               "De 50.001 a 100.000", "De 100.001 a 500.000", "Más de 500.000"});

    // The dwelling.
    b.Variable("TIPO_VIV", VarKind::CatNom, "Tipo de vivienda");
    b.NumberedCodes("TIPO_VIV", {"Piso o apartamento", "Casa unifamiliar independiente",
                                 "Casa adosada", "Otro tipo de vivienda"});
    b.Variable("REGIMEN", VarKind::CatNom, "Régimen de tenencia de la vivienda");
    b.NumberedCodes("REGIMEN", {"En propiedad, totalmente pagada", "En propiedad, con hipoteca",
                                "En alquiler", "Cedida gratis o a bajo precio", "Otra forma"});
    b.Variable("SUPERFICIE", VarKind::NumMet, "Superficie útil de la vivienda (m²)");
    b.Ranges("SUPERFICIE", {{"Pequeña", "_60"}, {"Mediana", "60_120"}, {"Grande", "120_"}});
    b.Variable("HABITAC", VarKind::NumOrd, "Número de habitaciones");
    // HABITAC accepts only values 1 to 20.
    b.At("HABITAC").SetValuesText(QStringLiteral("1_20"));
    b.Variable("ANO_CONS", VarKind::NumOrd, "Año de construcción del edificio");
    b.Ranges("ANO_CONS",
             {{"Antes de 1960", "_1959"}, {"1960 a 1999", "1960_1999"}, {"Desde 2000", "2000_"}});

    // The household.
    b.Variable("NMIEMB", VarKind::NumOrd, "Número de miembros del hogar");
    b.Variable("NMENORES", VarKind::NumOrd, "Miembros del hogar menores de 16 años");

    // The reference person.
    b.Variable("SEXO_SP", VarKind::CatNom, "Sexo de la persona de referencia");
    b.NumberedCodes("SEXO_SP", {"Hombre", "Mujer"});
    b.Variable("EDAD_SP", VarKind::NumOrd, "Edad de la persona de referencia");
    b.Ranges("EDAD_SP", {{"Jóvenes", "16_29"}, {"Adultos", "30_64"}, {"Mayores", "65_"}});
    // Created empty here; its target EDAD_SP is set below, once every variable exists.
    b.Variable("P17", VarKind::Sinonimo, "Edad (nombre de la pregunta en el cuestionario)");
    b.Variable("FNAC_SP", VarKind::Fecha, "Fecha de nacimiento de la persona de referencia");
    b.Variable("ESTCIV", VarKind::CatNom, "Estado civil");
    b.NumberedCodes("ESTCIV", {"Soltero/a", "Casado/a", "Pareja de hecho",
                               "Separado/a o divorciado/a", "Viudo/a"});
    b.Variable("ESTUDIOS", VarKind::CatNom, "Nivel de estudios terminados");
    b.Codes("ESTUDIOS", {{"Sin estudios", "1"},
                         {"Primarios", "2"},
                         {"Secundarios", "3;4"},
                         {"Formación profesional", "5"},
                         {"Universitarios", "6_7"}});
    b.Variable("SITLAB", VarKind::CatNom, "Situación laboral");
    b.NumberedCodes("SITLAB", {"Trabaja", "En paro", "Jubilado/a o pensionista", "Estudiante",
                               "Labores del hogar", "Otra situación"});
    b.Variable("HORAS_TRAB", VarKind::NumMet, "Horas trabajadas la semana pasada");
    b.Variable("MEDIO_TRANS", VarKind::CatNom, "Medio de transporte habitual al trabajo");
    b.NumberedCodes("MEDIO_TRANS", {"A pie", "Bicicleta", "Transporte público", "Coche o moto",
                                    "Trabaja en casa"});
    b.Variable("TIEMPO_DESPL", VarKind::NumMet, "Minutos de desplazamiento al trabajo (ida)");

    // Income and expenditure.
    b.Variable("INGRESOS", VarKind::NumMet, "Ingresos netos mensuales del hogar (€)");
    b.Ranges("INGRESOS", {{"Bajos", "_999"}, {"Medios", "1000_2499"}, {"Altos", "2500_"}});
    b.Variable("TRAMO_ING", VarKind::CatNom, "Tramo de ingresos (si no da la cifra exacta)");
    b.NumberedCodes("TRAMO_ING", {"Menos de 1.000 €", "De 1.000 a 1.999 €", "De 2.000 a 2.999 €",
                                  "3.000 € o más"});
    b.Variable("GASTO_ALIM", VarKind::NumMet, "Gasto mensual en alimentación (€)");
    b.Variable("AYUDA", VarKind::CatNom, "¿Recibe el hogar alguna ayuda pública?");
    b.NumberedCodes("AYUDA", {"Sí", "No"});

    // Equipment and transport.
    b.Variable("EQUIP", VarKind::Multiple, "Equipamiento del hogar");
    b.NumberedCodes("EQUIP",
                    {"Lavadora", "Lavavajillas", "Frigorífico", "Microondas", "Televisor",
                     "Ordenador", "Conexión a Internet", "Aire acondicionado", "Calefacción"});
    b.Variable("VEHIC", VarKind::Multiple, "Vehículos de que dispone el hogar");
    b.NumberedCodes("VEHIC", {"Coche", "Moto", "Bicicleta", "Ninguno"});
    b.Variable("MASCOTA", VarKind::CatNom, "¿Hay animales de compañía en el hogar?");
    b.NumberedCodes("MASCOTA", {"Sí", "No"});

    // Opinions.
    b.Variable("SATISF_VIV", VarKind::NumOrd, "Satisfacción con la vivienda (de 0 a 10)");
    b.At("SATISF_VIV").SetValuesText(QStringLiteral("0_10"));
    b.Variable("SATISF_BARRIO", VarKind::CatNom, "Satisfacción con el barrio");
    b.NumberedCodes("SATISF_BARRIO", {"Muy satisfecho/a", "Bastante satisfecho/a",
                                      "Poco satisfecho/a", "Nada satisfecho/a"});
    b.Variable("PROBLEMAS", VarKind::Multiple, "Problemas del barrio");
    b.NumberedCodes("PROBLEMAS",
                    {"Ruidos", "Suciedad en las calles", "Delincuencia", "Falta de zonas verdes",
                     "Contaminación", "Malas comunicaciones"});

    // Closing of the interview.
    b.Variable("TELEFONO", VarKind::Alfanumerica, "Teléfono de contacto");
    b.Variable("CITA", VarKind::FechaHora, "Fecha y hora de la segunda visita");
    b.Variable("OBSERV", VarKind::Alfanumerica, "Observaciones del encuestador");
    b.Variable("PESO", VarKind::NumMet, "Factor de elevación");
    b.Variable("FEC_GRAB", VarKind::FecGrab, "Fecha de grabación");
    b.Variable("HORA_GRAB", VarKind::HorGrab, "Hora de grabación");

    // Computed variables.
    b.Variable("ING_PC", VarKind::ExpAri, "Ingresos mensuales por miembro del hogar (€)");
    // Two decimals for the quotient of the default value set next.
    b.At("ING_PC").SetDecimals(2);
    b.At("ING_PC").SetDefaultValue(QStringLiteral("INGRESOS/NMIEMB"));
    Require(b.At("ING_PC").GetDefaultValue() == QStringLiteral("INGRESOS/NMIEMB"), "ING_PC");
    // Virtual variables classify each record by the conditions given as code values, with Y and O
    // joining comparisons.
    b.Variable("GRUPO_EDAD", VarKind::Virtual, "Grupo de edad de la persona de referencia");
    b.Codes("GRUPO_EDAD", {{"Menos de 30 años", "EDAD_SP < 30"},
                           {"De 30 a 64 años", "EDAD_SP >= 30 Y EDAD_SP <= 64"},
                           {"65 años o más", "EDAD_SP >= 65"}});
    b.Variable("TIPO_HOGAR", VarKind::Virtual, "Tipo de hogar");
    b.Codes("TIPO_HOGAR", {{"Unipersonal", "NMIEMB = 1"},
                           {"Sin menores", "NMIEMB > 1 Y NMENORES = 0"},
                           {"Con menores", "NMENORES > 0"}});

    // The cast both checks that the kind Sinonimo produced a synonym object and gives access to
    // its target.
    auto *synonym = dynamic_cast<TVariableSinonimo *>(&b.At("P17"));
    Require(synonym != nullptr, "P17");
    // Checked by reading the target back, so a refused link stops the run.
    synonym->SetTarget(study.GetVariable(b.Index("EDAD_SP")));
    Require(synonym->TargetVariable() == &b.At("EDAD_SP"), "target of P17");

    // Rules.
    b.Jump("NMIEMB", "SEXO_SP", "NMIEMB = 1", "Hogar unipersonal: no se pregunta por los menores");
    b.Jump("SITLAB", "INGRESOS", "SITLAB <> 1",
           "La persona de referencia no trabaja: se pasa a los ingresos");
    // A filter belongs to the question it skips: it is examined on arriving there, when the
    // answers it tests have been given.
    b.Filter("HORAS_TRAB", "INGRESOS", "SITLAB <> 1", "Solo para quien trabaja");
    b.Filter("MEDIO_TRANS", "INGRESOS", "SITLAB <> 1", "Solo para quien trabaja");
    b.Filter("TIEMPO_DESPL", "?", "MEDIO_TRANS = 5", "Trabaja en casa: no hay desplazamiento");
    b.Filter("TRAMO_ING", "?", "NO (INGRESOS = + O INGRESOS = &)",
             "Ya ha dado la cifra exacta de ingresos");
    b.Control("EDAD_SP", "EDAD_SP < 16 O EDAD_SP > 105",
              "La edad de la persona de referencia debe estar entre 16 y 105 años", false);
    b.Control("NMENORES", "NMENORES >= NMIEMB",
              "Hay tantos menores como miembros: falta al menos un adulto", false);
    b.Control("HORAS_TRAB", "HORAS_TRAB > 80",
              "Más de 80 horas semanales: compruebe el dato con el informante", true);
    // Only an amount of income can be exceeded: not "don't know" or "no answer".
    b.Control("GASTO_ALIM", "GASTO_ALIM > INGRESOS Y NO (INGRESOS = + O INGRESOS = &)",
              "El gasto en alimentación supera los ingresos del hogar", true);
    b.Control("SUPERFICIE", "SUPERFICIE < 20", "Superficie demasiado pequeña para una vivienda",
              false);

    b.Base("TRABAJAN", "SITLAB = 1");
    b.Base("MAYORES_65", "EDAD_SP >= 65");
    b.Base("CON_MENORES", "NMENORES > 0");

    b.Group("IDENTIFICACION", "Identificación de la entrevista",
            {"NUMREG", "CUESTIONARIO", "ENCUESTADOR", "FECHA_ENT", "HORA_INI", "PROVINCIA",
             "MUNICIPIO", "TAMHAB"});
    b.Group("VIVIENDA", "Características de la vivienda",
            {"TIPO_VIV", "REGIMEN", "SUPERFICIE", "HABITAC", "ANO_CONS"});
    b.Group("HOGAR", "Composición del hogar", {"NMIEMB", "NMENORES", "TIPO_HOGAR"});
    b.Group("PERSONA", "Persona de referencia",
            {"SEXO_SP", "EDAD_SP", "P17", "FNAC_SP", "ESTCIV", "ESTUDIOS", "SITLAB", "HORAS_TRAB",
             "MEDIO_TRANS", "TIEMPO_DESPL", "GRUPO_EDAD"});
    b.Group("ECONOMIA", "Ingresos y gastos",
            {"INGRESOS", "TRAMO_ING", "GASTO_ALIM", "AYUDA", "ING_PC"});
    b.Group("EQUIPAMIENTO", "Equipamiento y transporte", {"EQUIP", "VEHIC", "MASCOTA"});
    b.Group("OPINION", "Opiniones sobre la vivienda y el barrio",
            {"SATISF_VIV", "SATISF_BARRIO", "PROBLEMAS"});

    // PESO becomes the weighting variable and weighting is switched on, so weighted results use
    // its values.
    TPropietats &properties = study.Properties();
    properties.WeightVariable = b.Index("PESO");
    properties.Weighted = true;
}

void FillHousehold(Builder &b, Random &random, PinnedEnvironment &environment)
{
    // Interview days count from here in whole days.
    const TDateTime firstDay = vexaldrin::EncodeDate(2024, 3, 4);
    static const char *const remarks[] = {
        "Entrevista realizada en el portal",
        "El informante pidió que se le llamara por la tarde",
        "Vivienda de difícil acceso; sin ascensor",
        "Hay un perro en la vivienda: avisar antes de subir",
        "La persona de referencia respondió con ayuda de su hija",
        "No quiso dar el teléfono de contacto",
    };
    // Answers and recording time are kept together until every interview is drawn, because
    // numbering the questionnaires needs each interviewer's total first.
    struct Interview
    {
        std::map<std::string, QString> answers;
        TDateTime recorded = 0;
    };
    std::vector<Interview> interviews;
    for (int record = 0; record < HouseholdRecords; ++record) {
        std::map<std::string, QString> a;
        // Integer arithmetic spreads the records over days 0 to 55: record 4 gives 224 / 200 = 1,
        // record 199 gives 55, so about three or four interviews a day.
        const TDateTime day = firstDay + record * 56 / HouseholdRecords;
        a["ENCUESTADOR"] = QString::number(random.Between(1, 6));
        a["FECHA_ENT"] = DateText(day);
        const int startHour = random.Between(9, 20);
        // Minutes in steps of five, 0 to 55.
        const int startMinute = random.Below(12) * 5;
        a["HORA_INI"] = TimeText(startHour, startMinute);

        std::vector<int> weights;
        for (const Province &province : Provinces())
            weights.push_back(province.weight);
        // Province index from the weights; the municipality is then drawn within it, so every
        // MUNICIPIO and TAMHAB matches its province.
        const int province = random.Weighted(weights);
        a["PROVINCIA"] = QString::number(province + 1);
        const std::vector<Municipality> &towns = Provinces()[std::size_t(province)].municipalities;
        const Municipality &town =
            towns[std::size_t(random.Weighted(std::vector<int>(towns.size(), 1)))];
        a["MUNICIPIO"] = Text(town.name);
        a["TAMHAB"] = QString::number(town.size);

        // Index 0 is a flat; flats get 38 to 130 m², other dwellings 70 to 260, so no area reaches
        // the SUPERFICIE < 20 control.
        const int dwelling = random.Weighted({62, 14, 20, 4});
        a["TIPO_VIV"] = QString::number(dwelling + 1);
        a["REGIMEN"] = QString::number(random.Weighted({42, 28, 22, 5, 3}) + 1);
        const int area = dwelling == 0 ? random.Between(38, 130) : random.Between(70, 260);
        a["SUPERFICIE"] = random.Chance(4) ? QStringLiteral("+") : QString::number(area);
        // About one room per 30 m², give or take one, at least 1: an area of 95 gives 3 plus
        // -1..1, so 2 to 4; it is drawn from the area even when SUPERFICIE is "+".
        a["HABITAC"] = QString::number(std::max(1, area / 30 + random.Between(-1, 1)));
        a["ANO_CONS"] =
            random.Chance(12) ? QStringLiteral("+") : QString::number(random.Between(1905, 2022));

        // Household size 1 to 6 members.
        const int household = random.Weighted({26, 31, 20, 16, 5, 2}) + 1;
        a["NMIEMB"] = QString::number(household);
        // At most size minus two minors, so every household keeps two adults and NMENORES >=
        // NMIEMB never holds: size 2 gives 0, size 4 gives 0 to 2.
        const int minors = household == 1 ? 0 : random.Between(0, std::max(0, household - 2));
        // A household of one skips the question: the answer is filtered.
        a["NMENORES"] = household == 1 ? QStringLiteral("-") : QString::number(minors);

        a["SEXO_SP"] = QString::number(random.Weighted({48, 52}) + 1);
        // Households above two members get a reference person aged 27 to 62, others 19 to 92.
        const int age = household > 2 ? random.Between(27, 62) : random.Between(19, 92);
        a["EDAD_SP"] = random.Chance(3) ? QStringLiteral("&") : QString::number(age);
        // Birth goes back age years, counting 365.25 days each, and up to 364 more days, then is
        // cut to a whole day for the date text.
        const TDateTime birth = day - age * 365.25 - random.Below(365);
        a["FNAC_SP"] = random.Chance(10) ? QStringLiteral("&") : DateText(std::floor(birth));
        a["ESTCIV"] = QString::number((age < 30 ? random.Weighted({60, 15, 20, 5, 0})
                                                : random.Weighted({18, 50, 10, 14, 8})) +
                                      1);
        a["ESTUDIOS"] = QString::number(random.Weighted({4, 14, 18, 12, 18, 26, 8}) + 1);
        // From 67 the index is 2, code 3, retired; under 24 retired and home labour are excluded
        // by zero weights.
        const int work = age >= 67  ? 2
                         : age < 24 ? random.Weighted({40, 15, 0, 45, 0, 0})
                                    : random.Weighted({66, 12, 6, 0, 10, 6});
        a["SITLAB"] = QString::number(work + 1);
        // Index 0 is code 1, working: only then are the three work questions answered; otherwise
        // they are "-", as the jump on SITLAB <> 1 skips them.
        if (work == 0) {
            // 84 hours in about 3% of workers, above 80, so the HORAS_TRAB warning has cases to
            // show.
            a["HORAS_TRAB"] =
                random.Chance(3) ? QStringLiteral("84") : QString::number(random.Between(15, 50));
            const int transport = random.Weighted({15, 6, 34, 38, 7});
            a["MEDIO_TRANS"] = QString::number(transport + 1);
            // Index 4 is code 5, working at home, which the TIEMPO_DESPL filter skips, hence "-";
            // otherwise 5% blank and else 5 to 80 minutes in fives.
            a["TIEMPO_DESPL"] = transport == 4     ? QStringLiteral("-")
                                : random.Chance(5) ? QString()
                                                   : QString::number(random.Between(1, 16) * 5);
        } else {
            a["HORAS_TRAB"] = QStringLiteral("-");
            a["MEDIO_TRANS"] = QStringLiteral("-");
            a["TIEMPO_DESPL"] = QStringLiteral("-");
        }

        // Income from 550 to 6000 in steps of ten; it is also used for AYUDA even when the answer
        // given is "+" or "&".
        const int income = random.Between(55, 600) * 10;
        const int incomeAnswer = random.Weighted({86, 8, 6});
        a["INGRESOS"] = incomeAnswer == 0   ? QString::number(income)
                        : incomeAnswer == 1 ? QStringLiteral("+")
                                            : QStringLiteral("&");
        // The income band is asked only when the exact figure was not given, matching the
        // TRAMO_ING filter; otherwise it is "-".
        a["TRAMO_ING"] = incomeAnswer == 0 ? QStringLiteral("-")
                         : random.Chance(30)
                             ? QStringLiteral("&")
                             : QString::number(random.Weighted({30, 35, 22, 13}) + 1);
        // Whole amounts 150 to 950 plus 0, 25, 50 or 75 hundredths: 15075 gives "150,75", 15050
        // gives "150,5".
        a["GASTO_ALIM"] = random.Chance(7)
                              ? QString()
                              : Decimal(random.Between(150, 950) * 100 + random.Below(4) * 25);
        // Yes/no questions: code 1 "Sí", 2 "No".
        a["AYUDA"] = random.Chance(4)                         ? QStringLiteral("&")
                     : random.Chance(income < 1500 ? 40 : 10) ? QStringLiteral("1")
                                                              : QStringLiteral("2");

        // A household with no equipment drawn gets "&" rather than an empty answer.
        QString equipment = Choose(random, {97, 55, 99, 88, 96, 72, 84, 38, 61});
        a["EQUIP"] = equipment.isEmpty() ? QStringLiteral("&") : equipment;
        const QString vehicles = Choose(random, {74, 14, 31});
        // No vehicle drawn becomes code 4, the "Ninguno" code.
        a["VEHIC"] = vehicles.isEmpty() ? QStringLiteral("4") : vehicles;
        a["MASCOTA"] = random.Chance(38) ? QStringLiteral("1") : QStringLiteral("2");

        // The index itself is the answer, without adding one, because the scale runs 0 to 10 over
        // eleven weights.
        a["SATISF_VIV"] =
            random.Chance(3)
                ? QStringLiteral("+")
                : QString::number(random.Weighted({1, 1, 1, 2, 3, 8, 12, 20, 25, 15, 12}));
        a["SATISF_BARRIO"] = QString::number(random.Weighted({30, 45, 18, 7}) + 1);
        a["PROBLEMAS"] = Choose(random, {30, 22, 12, 25, 18, 10});

        // A nine-digit number starting with 6, written as three groups: "6" plus 2, then 3, then 3
        // zero-padded digits.
        a["TELEFONO"] = random.Chance(15)
                            ? QStringLiteral("&")
                            : QStringLiteral("6%1 %2 %3")
                                  .arg(random.Between(0, 99), 2, 10, QLatin1Char('0'))
                                  .arg(random.Between(0, 999), 3, 10, QLatin1Char('0'))
                                  .arg(random.Between(0, 999), 3, 10, QLatin1Char('0'));
        // A second visit two to nine days later on the hour between 10 and 19, date and time
        // joined by a space.
        a["CITA"] = random.Chance(12) ? DateText(day + random.Between(2, 9)) + QLatin1Char(' ') +
                                            TimeText(random.Between(10, 19), 0)
                                      : QString();
        a["OBSERV"] = random.Chance(15) ? Text(remarks[random.Below(6)]) : QString();
        // Weights from 55 to 240 hundredths, written "0,55" to "2,4".
        a["PESO"] = Decimal(random.Between(55, 240));

        // Recorded a day or two after the interview, during office hours.
        interviews.push_back(
            {std::move(a), day + random.Between(1, 2) + (9 * 60 + random.Below(9 * 60)) / 1440.0});
    }

    // The questionnaires were numbered in one run, a block for each interviewer in turn, and
    // are keyed as they come back: an interviewer's numbers follow each other, the records' do
    // not.
    auto interviewer = [](const Interview &interview) {
        // ENCUESTADOR always holds a number 1 to 6, so at() finds it and toInt() is its code.
        return interview.answers.at("ENCUESTADOR").toInt();
    };
    // First counts the interviews per interviewer, then each count is replaced by that
    // interviewer's first number.
    std::map<int, int> nextNumber;
    for (const Interview &interview : interviews)
        ++nextNumber[interviewer(interview)];
    int blockStart = 1;
    // std::map walks interviewers in ascending code order, so with 30 interviews for code 1 and 40
    // for code 2, code 1 gets 1 to 30 and code 2 starts at 31.
    for (auto &[code, next] : nextNumber) {
        const int count = next;
        next = blockStart;
        blockStart += count;
    }
    // Records are added in interview order while numbers advance within each interviewer's block,
    // so consecutive records carry numbers from different blocks.
    for (Interview &interview : interviews) {
        interview.answers["CUESTIONARIO"] =
            QString::number(nextNumber[interviewer(interview)]++);
        // The clock must be set before the record is appended, since the recording date and time
        // are read when the record is added.
        environment.SetClock(interview.recorded);
        b.Record(interview.answers);
    }
}

// ---- the small study ----------------------------------------------------------------------------

void BuildSmall(Builder &b, TEstudi &study)
{
    // A five-record study with one variable of several kinds, including special answers in its
    // cells.
    study.SetDescription(Text("Estudio de ejemplo: encuesta breve a los socios de un club"));
    b.Variable("SEXO", VarKind::CatNom, "Sexo");
    b.NumberedCodes("SEXO", {"Hombre", "Mujer"});
    b.Variable("EDAD", VarKind::NumOrd, "Edad");
    b.Variable("NOMBRE", VarKind::Alfanumerica, "Nombre del entrevistado");
    b.Variable("FECHA", VarKind::Fecha, "Fecha de la entrevista");
    b.Variable("AFICIONES", VarKind::Multiple, "Aficiones");
    b.NumberedCodes("AFICIONES", {"Lectura", "Deporte", "Música", "Cine", "Viajes"});
    b.Variable("SOCIO", VarKind::Booleana, "¿Es socio del club?");

    // Each row lists the answers in the order of names below; empty texts are stored as empty
    // cells, and "+", "&" and "-" are kept as typed.
    const std::vector<std::vector<const char *>> records = {
        {"2", "34", "María José Núñez", "12/03/2024", "1;3", "1"},
        {"1", "51", "Íñigo Larrañaga", "12/03/2024", "2", "0"},
        {"2", "+", "Begoña Ruiz", "13/03/2024", "&", "&"},
        {"1", "27", "", "14/03/2024", "2;4;5", "1"},
        {"&", "68", "Ramón Peña", "", "-", ""},
    };
    // Must match the column order of the rows above; a row longer than this array would read past
    // it.
    const char *const names[] = {"SEXO", "EDAD", "NOMBRE", "FECHA", "AFICIONES", "SOCIO"};
    for (const std::vector<const char *> &values : records) {
        std::map<std::string, QString> answers;
        // Answers are keyed by name, so Builder::Record resolves each to its variable and throws
        // on any unknown name.
        for (std::size_t i = 0; i < values.size(); ++i)
            answers[names[i]] = Text(values[i]);
        b.Record(answers);
    }
}

// Prints the written path in the platform's separator form so the calling script can show what was
// produced.
void Save(TEstudi &study, const QString &path)
{
    // Any failure to write becomes an exception naming the path, which main turns into exit code
    // 1.
    Require(study.SaveToFile(path, true), "cannot write " + path.toStdString());
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
}

} // namespace

int main(int argc, char **argv)
{
    // A core application without windows is enough, as nothing is shown.
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Exactly one argument, the output folder; otherwise usage goes to stderr and the exit code is
    // 2.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_examples <output folder>\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    try {
        // Created before either study and kept alive through both, so both files are written with
        // the same pinned settings and clock.
        PinnedEnvironment environment;
        // mkpath also succeeds when the folder already exists.
        Require(QDir().mkpath(folder.path()), "cannot create " + folder.path().toStdString());
        {
            // Each study lives in its own block, so its current-study scope ends and the previous
            // study is restored before the next one is built.
            TEstudi study;
            // Must precede DefineHousehold, whose rules, bases and virtual codes compile against
            // the current study.
            const CurrentStudyScope current(study);
            Builder builder(study);
            Random random(HouseholdSeed);
            DefineHousehold(builder, study);
            FillHousehold(builder, random, environment);
            // Run after the records and before saving, so the file holds the entry sizes that
            // opening it would give.
            builder.SizeEntryFields();
            Save(study, folder.filePath(QStringLiteral("household.kvt")));
        }
        {
            // A new generator is not needed here: the small study's answers are fixed in the code.
            TEstudi study;
            const CurrentStudyScope current(study);
            Builder builder(study);
            BuildSmall(builder, study);
            builder.SizeEntryFields();
            Save(study, folder.filePath(QStringLiteral("small.kvt")));
        }
    } catch (const std::exception &error) {
        // Prints the message of the first requirement that failed; the files written so far are
        // left in place.
        std::fprintf(stderr, "make_examples: %s\n", error.what());
        return 1;
    }
    // Zero only when both files were written.
    return 0;
}
