/*
 * Checks TPropietats, the study's property set. Its constructor fills defaults from the settings
 * store: numbers come from text with range checks, flags from integer values, margins are read
 * with the locale decimal separator, and labels follow the interface language.
 * SaveToStream/LoadFromStream and SaveExtension/LoadExtension write and read its two binary
 * blocks. A golden main block for a fresh object is kept as hex, and a table of fields with their
 * byte offsets lets each field be written and compared with the golden block patched at that
 * offset, then read back from such a block. Further tests cover fields absent from the block,
 * values corrected on reading, truncated blocks and oversized counts, Reset and Clear.
 */
#include "model/study/Propietats.h"

#include "expr/Keywords.h"
#include "model/support/Registry.h"
#include "platform/ByteStream.h"
#include "platform/RegionalSettings.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <type_traits>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Writes a text value into a settings section; a TPropietats built afterwards reads it in its
// constructor.
void SetText(const char *section, const char *name, const QString &text)
{
    WriteRegistryString(QLatin1String(section), QLatin1String(name), text);
}

// Stores a true integer value rather than text, the form the flag test expects; ASSERT here only
// leaves this helper on failure.
void SetNumber(const char *section, const char *name, std::int32_t number)
{
    ASSERT_TRUE(vexaldrin::SettingsStore::WriteInteger(vexaldrin::SettingsRoot::LocalMachine,
                                                       RegistrySectionKey(QLatin1String(section)),
                                                       QLatin1String(name), number));
}

// Serialises just the main block and fails the calling test if SaveToStream reports false.
QByteArray MainBlock(const TPropietats &p)
{
    ByteWriter w;
    EXPECT_TRUE(p.SaveToStream(w));
    return w.data();
}

// Serialises just the extension block, which holds the statistic labels and, after the fourth
// label, a few one-byte options.
QByteArray Extension(const TPropietats &p)
{
    ByteWriter w;
    p.SaveExtension(w);
    return w.data();
}

// int32 length + the bytes, for expected blocks written out by hand.
QByteArray Txt(const QByteArray &cp1252)
{
    // Little-endian length prefix: "Suma" gives 04 00 00 00 followed by its four bytes. The bytes
    // are used as given, so callers pass Windows-1252 text.
    const auto n = static_cast<std::uint32_t>(cp1252.size());
    QByteArray out;
    out.append(char(n & 0xFF)).append(char((n >> 8) & 0xFF));
    out.append(char((n >> 16) & 0xFF)).append(char((n >> 24) & 0xFF));
    return out + cp1252;
}

// The main block of a study with an empty settings store, row by row.
const QByteArray kDefaultMainBlock = QByteArray::fromHex(
    "00"                         // lead byte
    "01000000"                   // SpareInt1
    "00"                         // GuardarAuto
    "0a000000"                   // GuardarMin
    "00"                         // TipusGrav
    "00000000"                   // IntGra
    "00"                         // DlgCodNoDef
    "2c"                         // DecimalChar ','
    "02000000 00000000 ffffffff" // DecEst, DecPer, WeightVariable
    "01"                         // DesTaules
    "00000000"                   // FitxerDesTaules
    "00 00 00 00 01 00 00 00 00 00 00 00 01"
    "00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00"
    "00000000"                                     // logo
    "0a000000 ffffff00"                            // ColsTrunc, ColorFon
    "ffffff00 c0c0c000 ffff0000 00ff4000 00808000" // ColorFon again, ColorSer1..
    "ff000000 00ffff00 ff008000 ff800000 80008000 80000000 0000ff00"
    "00000000"                            // PaperTam
    "00000000"                            // PaperOr
    "00000000"                            // FontNom
    "07000000 00000000"                   // FontTam, SpareInt2
    "5c8f2240 5c8f2240 5c8f2240 5c8f2240" // margins 2.54
    "00000000 00 00000000 02"             // CapTex, CapAli, PeuTex, PeuAli
    "01000000"                            // PriPag
    "00000000 00 01000000"
    "00000000 00 01000000"
    "00 00"
    "09000001 ffffff00 64000000 64000000"
    "00 00 00 00 00 00 00 00"
    "00 00 00"       // SpareByte1, MosTamCapGrav, TipusGravNDD
    "00"             // record-lists flag
    "00 00 07 01 00" // VerifyShowStored, ExportTypeDefault, SpareByte8, SpareByte9, ExpOffice
    "0000000000000000000000000000000000000000000000");

} // namespace

TEST(TPropietats, FreshPropertiesWithEmptySettingsHaveTheDocumentedDefaults)
{
    // Built from the test's empty store, so every value here is a constructor fallback; the labels
    // assume the Spanish texts are loaded.
    const TPropietats p;
    EXPECT_FALSE(p.GuardarAuto);
    EXPECT_EQ(p.GuardarMin, 10);
    EXPECT_EQ(p.DecEst, 2);
    EXPECT_EQ(p.DecPer, 0);
    EXPECT_EQ(p.WeightVariable, -1);
    EXPECT_FALSE(p.Weighted);
    EXPECT_EQ(p.FontTam, 7);
    EXPECT_FLOAT_EQ(p.MarSup, 2.54f);
    EXPECT_FLOAT_EQ(p.MarDre, 2.54f);
    EXPECT_EQ(p.PriPag, 1);
    EXPECT_EQ(p.DesTaules, 1);
    EXPECT_EQ(p.SpareByte8, 7);
    EXPECT_EQ(p.PeuAli, 2);
    EXPECT_EQ(p.CapAli, 0);
    EXPECT_EQ(p.ColsTrunc, 10);
    // Written little-endian, this fallback appears in the golden block as 09 00 00 01.
    EXPECT_EQ(p.ColorFondoCap, 0x1000009);
    EXPECT_EQ(p.ColorSer12, 0);
    EXPECT_EQ(p.PerMinCol, 100);
    EXPECT_EQ(p.FileOrigin, 2);
    EXPECT_EQ(p.LeadByte, 0);
    EXPECT_EQ(p.DecimalChar, QLatin1Char(','));
    EXPECT_TRUE(p.Logo.isEmpty());
    EXPECT_EQ(p.TextMedia, QStringLiteral("Media"));
    EXPECT_EQ(p.TextDesTip, QString::fromUtf8("Desviación"));
    EXPECT_EQ(p.TextCasos, QStringLiteral("Casos"));
    EXPECT_EQ(p.TextCasosVal, QString::fromUtf8("Casos válidos"));
    EXPECT_EQ(p.TextMax, QString::fromUtf8("Máximo"));
    EXPECT_EQ(p.TextMin, QString::fromUtf8("Mínimo"));
    EXPECT_EQ(p.TextSum, QStringLiteral("Suma"));
    EXPECT_EQ(p.TextporSum, QStringLiteral("%Suma"));
    EXPECT_EQ(p.TextVar, QStringLiteral("Varianza"));
    EXPECT_EQ(p.TextCoefVar, QString::fromUtf8("Coef. de Variación"));
    EXPECT_EQ(p.TextConfMed, QString());
    EXPECT_EQ(p.TextCofcorr, QString::fromUtf8("Coef. de Correlación"));
    EXPECT_EQ(p.TextStu, QStringLiteral("T de Student"));
    EXPECT_EQ(p.TextRat, QStringLiteral("Ratios"));
}

TEST(TPropietats, StatisticLabelsDefaultToTheInterfaceLanguage)
{
    // Labels are captured when the object is built: the English object keeps English labels after
    // Spanish is loaded again for the later tests.
    LoadLanguageTexts(QStringLiteral("en"));
    const TPropietats english;
    LoadLanguageTexts(QStringLiteral("es"));
    EXPECT_EQ(english.TextMedia, QStringLiteral("Mean"));
    EXPECT_EQ(english.TextCasosVal, QStringLiteral("Valid cases"));
    EXPECT_EQ(english.TextMax, QStringLiteral("Maximum"));
    EXPECT_EQ(english.TextCofcorr, QStringLiteral("Correlation coef."));
    EXPECT_EQ(english.TextConfMed, QString());
}

TEST(TPropietats, NumericSettingsAreConvertedAndCheckedLikeTheProgramAlwaysDid)
{
    using Get = std::function<long long(const TPropietats &)>;
    struct Case
    {
        const char *section;
        const char *name;
        const char *text;
        Get field;
        long long expected;
    };
    // Each getter widens its field to long long, so fields of different types share one table.
    const Get tipusGrav = [](const TPropietats &p) { return p.TipusGrav; };
    const Get tipusGravNDD = [](const TPropietats &p) { return p.TipusGravNDD; };
    const Get exportType = [](const TPropietats &p) { return p.ExportTypeDefault; };
    const Get guardarMin = [](const TPropietats &p) { return p.GuardarMin; };
    const Get dlg = [](const TPropietats &p) { return p.DlgCodNoDef; };
    const Get decEst = [](const TPropietats &p) { return p.DecEst; };
    const Get decPer = [](const TPropietats &p) { return p.DecPer; };
    const Get expOffice = [](const TPropietats &p) { return p.ExpOffice; };
    const Get aliText = [](const TPropietats &p) { return p.AliText; };
    const Get desTaules = [](const TPropietats &p) { return p.DesTaules; };
    const Get capAli = [](const TPropietats &p) { return p.CapAli; };
    const Get peuAli = [](const TPropietats &p) { return p.PeuAli; };
    const Get colsTrunc = [](const TPropietats &p) { return p.ColsTrunc; };
    const Get colorFon = [](const TPropietats &p) { return p.ColorFon; };
    const Get colorSer12 = [](const TPropietats &p) { return p.ColorSer12; };
    const Get colorCap = [](const TPropietats &p) { return p.ColorFondoCap; };
    const Get colorDades = [](const TPropietats &p) { return p.ColorFondoDades; };
    const Get perMinFil = [](const TPropietats &p) { return p.PerMinFil; };
    const Get priPag = [](const TPropietats &p) { return p.PriPag; };
    const Get fontTam = [](const TPropietats &p) { return p.FontTam; };
    const Get paperOr = [](const TPropietats &p) { return p.PaperOr; };

    // TipusGrav accepts 0-3 and TipusGravNDD 0-2, and other values give 0, yet 259 and 258 are
    // taken after keeping only the low byte (259 = 256 + 3). Leading spaces are allowed, a $
    // prefix reads hexadecimal ($10 is 16), and empty, fractional, non-numeric or beyond-int32
    // text keeps the default. ExpOffice is stricter: only 1-3 written plainly, so "01" and " 2"
    // give 0.
    const std::vector<Case> cases = {
        {"Generals", "TipusGrav", "3", tipusGrav, 3},
        {"Generals", "TipusGrav", "7", tipusGrav, 0},
        {"Generals", "TipusGrav", "259", tipusGrav, 3},
        {"Generals", "TipusGrav", "-1", tipusGrav, 0},
        {"Generals", "TipusGrav", "dos", tipusGrav, 0},
        {"Generals", "TipusGrav", " 2", tipusGrav, 2},
        {"Generals", "TipusGravNDD", "2", tipusGravNDD, 2},
        {"Generals", "TipusGravNDD", "3", tipusGravNDD, 0},
        {"Generals", "TipusGravNDD", "258", tipusGravNDD, 2},
        {"Generals", "TipusGravNDD", "2", exportType, 2},
        {"Generals", "TipusGravNDD", "3", exportType, 0},
        {"Generals", "GuardarMin", "25", guardarMin, 25},
        {"Generals", "GuardarMin", "", guardarMin, 10},
        {"Generals", "GuardarMin", "2.5", guardarMin, 10},
        {"Generals", "GuardarMin", "$10", guardarMin, 16},
        {"Generals", "GuardarMin", "99999999999", guardarMin, 10},
        {"Generals", "DlgCodNoDef", "2", dlg, 2},
        {"Generals", "DlgCodNoDef", "258", dlg, 2},
        {"Generals", "DecEst", "5", decEst, 5},
        {"Generals", "DecEst", "x", decEst, 2},
        {"Generals", "DecPer", "3", decPer, 3},
        {"Generals", "ExpOffice", "1", expOffice, 1},
        {"Generals", "ExpOffice", "3", expOffice, 3},
        {"Generals", "ExpOffice", "4", expOffice, 0},
        {"Generals", "ExpOffice", "01", expOffice, 0},
        {"Generals", "ExpOffice", " 2", expOffice, 0},
        {"TabIAna", "AliText", "0", aliText, 0},
        {"TabIAna", "AliText", "1", aliText, 2},
        {"TabIAna", "AliText", "2", aliText, 2},
        {"TabIAna", "AliText", "3", aliText, 0},
        {"TabIAna", "AliText", "257", aliText, 2},
        {"TabIAna", "AliText", "no", aliText, 0},
        {"Visualitzacio", "DesTaules", "0", desTaules, 1},
        {"Visualitzacio", "DesTaules", "1", desTaules, 2},
        {"Visualitzacio", "DesTaules", "2", desTaules, 3},
        {"Visualitzacio", "DesTaules", "3", desTaules, 1},
        {"Visualitzacio", "DesTaules", "258", desTaules, 3},
        {"Visualitzacio", "DesTaules", "x", desTaules, 1},
        {"Pagina", "CapAli", "1", capAli, 1},
        {"Pagina", "CapAli", "5", capAli, 0},
        {"Pagina", "CapAli", "x", capAli, 0},
        {"Pagina", "PeuAli", "0", peuAli, 0},
        {"Pagina", "PeuAli", "5", peuAli, 2},
        {"Pagina", "PeuAli", "x", peuAli, 2},
        {"Visualitzacio", "ColsTrunc", "15", colsTrunc, 15},
        {"Visualitzacio", "ColsTrunc", "x", colsTrunc, 10},
        {"VisGrafics", "ColorFon", "255", colorFon, 255},
        {"VisGrafics", "ColorSer12", "$00FF00", colorSer12, 0xFF00},
        {"Visualitzacio", "ColorFondoCap", "", colorCap, 0x1000009},
        {"Visualitzacio", "ColorFondoDades", "16", colorDades, 16},
        {"Visualitzacio", "PerMinFil", "50", perMinFil, 50},
        {"Pagina", "PriPag", "0", priPag, 0},
        {"Pagina", "PriPag", "uno", priPag, 1},
        {"VisFont", "FontTam", "12", fontTam, 12},
        {"Pagina", "PaperOr", "1", paperOr, 1},
        // A setting in another section than its own is not seen.
        {"Generals", "ColsTrunc", "15", colsTrunc, 10},
        {"TabIAna", "FontTam", "12", fontTam, 7},
    };
    for (const Case &c : cases) {
        // Before each row, removes the key that RegistrySectionKey gives for an empty section
        // name, so settings written by earlier rows do not carry over.
        vexaldrin::SettingsStore::DeleteKey(vexaldrin::SettingsRoot::LocalMachine,
                                            RegistrySectionKey(QString()));
        SetText(c.section, c.name, QString::fromUtf8(c.text));
        // The constructor reads the store. The rows also show that AliText turns 1 into 2,
        // DesTaules stores the value plus one, ExportTypeDefault mirrors TipusGravNDD, and
        // out-of-range alignments fall back to CapAli 0 and PeuAli 2.
        const TPropietats p;
        EXPECT_EQ(c.field(p), c.expected)
            << c.section << "\\" << c.name << " = \"" << c.text << '"';
    }
}

TEST(TPropietats, MarginsReadWithTheLocaleDecimalSeparatorOrFallBack)
{
    struct Case
    {
        const char *text;
        float expected;
    };
    // With ',' in force, 1,5 reads as 1.5, surrounding spaces and exponents are accepted (2,5E1 is
    // 25) and negatives pass. A dot, empty text, non-numbers and values too large for a float keep
    // 2.54.
    const std::vector<Case> cases = {
        {"1,5", 1.5f}, {" 3 ", 3.0f},    {"1.5", 2.54f},  {"", 2.54f},
        {"x", 2.54f},  {"1e300", 2.54f}, {"-0,5", -0.5f}, {"2,5E1", 25.0f},
    };
    for (const Case &c : cases) {
        SetText("Pagina", "MarInf", QString::fromUtf8(c.text));
        const TPropietats p;
        EXPECT_FLOAT_EQ(p.MarInf, c.expected) << c.text;
        // Only MarInf was set, so MarSup must stay at its default.
        EXPECT_FLOAT_EQ(p.MarSup, 2.54f);
    }
}

TEST(TPropietats, TextSettingsAreTakenAsTheyAreAndEmptyLabelsFallBack)
{
    SetText("Generals", "IntGra", QStringLiteral("+"));
    SetText("Visualitzacio", "FitxerDesTaules", QStringLiteral("C:\\tablas.txt"));
    SetText("Pagina", "CapTex", QString::fromUtf8("Encuesta añal"));
    SetText("VisFont", "FontNom", QStringLiteral("Arial"));
    SetText("TabIAna", "TextMedia", QStringLiteral("Promedio"));
    // An empty label in the store falls back to the default text; other texts are taken unchanged,
    // backslashes and non-ASCII letters included.
    SetText("TabIAna", "TextCasos", QString());
    SetText("TabIAna", "TextConfMed", QStringLiteral("IC 95%"));
    const TPropietats p;
    EXPECT_EQ(p.IntGra, QStringLiteral("+"));
    EXPECT_EQ(p.FitxerDesTaules, QStringLiteral("C:\\tablas.txt"));
    EXPECT_EQ(p.CapTex, QString::fromUtf8("Encuesta añal"));
    EXPECT_EQ(p.FontNom, QStringLiteral("Arial"));
    EXPECT_EQ(p.TextMedia, QStringLiteral("Promedio"));
    EXPECT_EQ(p.TextCasos, QStringLiteral("Casos"));
    EXPECT_EQ(p.TextConfMed, QStringLiteral("IC 95%"));
}

TEST(TPropietats, EveryOptionIsReadFromItsOwnSectionAsAnIntegerFlag)
{
    struct Case
    {
        const char *section;
        const char *name;
        bool TPropietats::*field;
    };
    using P = TPropietats;
    // Each option paired with the section it must be read from.
    const std::vector<Case> cases = {
        {"Generals", "GuardarAuto", &P::GuardarAuto},
        {"Centre Calcul", "MosTamCapGrav", &P::MosTamCapGrav},
        {"TabIAna", "AgrEsp", &P::AgrEsp},
        {"TabIAna", "EliColSenseInf", &P::EliColSenseInf},
        {"TabIAna", "EliFilSenseInf", &P::EliFilSenseInf},
        {"TabIAna", "EliColSenseInfEsp", &P::EliColSenseInfEsp},
        {"TabIAna", "EliFilSenseInfEsp", &P::EliFilSenseInfEsp},
        {"TabIAna", "EliNomVar", &P::EliNomVar},
        {"TabIAna", "EliTexExt", &P::EliTexExt},
        {"TabIAna", "EliFilTot", &P::EliFilTot},
        {"TabIAna", "EliColTot", &P::EliColTot},
        {"TabIAna", "EliInfBas", &P::EliInfBas},
        {"TabIAna", "EliTotsNoPon", &P::EliTotsNoPon},
        {"TabIAna", "BCNsForaBas", &P::BCNsForaBas},
        {"TabIAna", "BCNcForaBas", &P::BCNcForaBas},
        {"TabIAna", "BCGuioForaBas", &P::BCGuioForaBas},
        {"TabIAna", "BCNoDefForaBas", &P::BCNoDefForaBas},
        {"TabIAna", "MosColNs", &P::MosColNs},
        {"TabIAna", "MosFilNs", &P::MosFilNs},
        {"TabIAna", "MosColNc", &P::MosColNc},
        {"TabIAna", "MosFilNc", &P::MosFilNc},
        {"TabIAna", "MosColFilt", &P::MosColFilt},
        {"TabIAna", "MosFilFilt", &P::MosFilFilt},
        {"TabIAna", "MosColNoDef", &P::MosColNoDef},
        {"TabIAna", "MosFilNoDef", &P::MosFilNoDef},
        {"TabIAna", "EstBasMit", &P::EstBasMit},
        {"TabIAna", "EstBasDes", &P::EstBasDes},
        {"TabIAna", "EstBasBas", &P::EstBasBas},
        {"TabIAna", "EstNom", &P::EstNom},
        {"TabIAna", "MulMitMen", &P::MulMitMen},
        {"TabIAna", "MulBasMen", &P::MulBasMen},
        {"TabIAna", "MulPerBR", &P::MulPerBR},
        {"TabIAna", "VarNoCodFre", &P::VarNoCodFre},
        {"TabIAna", "VarNoCodEst", &P::VarNoCodEst},
        {"TabIAna", "VarNoCod", &P::VarNoCod},
        {"TabIAna", "PriorPon", &P::PriorPon},
        {"Visualitzacio", "LinHor", &P::LinHor},
        {"Visualitzacio", "LinVer", &P::LinVer},
        {"Visualitzacio", "LinHorGrp", &P::LinHorGrp},
        {"Visualitzacio", "LinVerGrp", &P::LinVerGrp},
        {"Visualitzacio", "LinHorMarg", &P::LinHorMarg},
        {"Visualitzacio", "LinVerMarg", &P::LinVerMarg},
        {"Visualitzacio", "EliSimPercen", &P::EliSimPercen},
        {"Visualitzacio", "EliCelZero", &P::EliCelZero},
    };
    // With nothing stored, every flag is false.
    const TPropietats none;
    for (const Case &c : cases)
        EXPECT_FALSE(none.*c.field) << c.name;

    // Each flag alone, so that a flag read from another flag's name shows.
    for (const Case &c : cases) {
        // Sets one flag, builds an object and checks every flag, so only the one set may be true;
        // the value is deleted afterwards so the next row starts with it unset.
        SetNumber(c.section, c.name, 1);
        const TPropietats p;
        for (const Case &other : cases)
            EXPECT_EQ(p.*other.field, other.field == c.field) << c.name << " set, " << other.name;
        vexaldrin::SettingsStore::DeleteValue(vexaldrin::SettingsRoot::LocalMachine,
                                              RegistrySectionKey(QLatin1String(c.section)),
                                              QLatin1String(c.name));
    }

    // A flag stored as a text, or in a section of its own neighbours, reads false.
    SetText("Generals", "GuardarAuto", QStringLiteral("1"));
    SetNumber("TabIAna", "LinHor", 1);
    SetNumber("Visualitzacio", "AgrEsp", 1);
    const TPropietats wrong;
    EXPECT_FALSE(wrong.GuardarAuto);
    EXPECT_FALSE(wrong.LinHor);
    EXPECT_FALSE(wrong.AgrEsp);
}

TEST(TPropietats, DecimalCharFollowsTheLocale)
{
    vexaldrin::FormatSettings settings = vexaldrin::CurrentFormatSettings();
    settings.decimalSeparator = QLatin1Char('.');
    vexaldrin::SetFormatSettings(settings);
    // The character is captured at construction; reloading the settings afterwards restores the
    // environment's separator without changing p.
    const TPropietats p;
    vexaldrin::ReloadFormatSettings();
    EXPECT_EQ(p.DecimalChar, QLatin1Char('.'));
}

TEST(TPropietats, MainBlockWithDefaultsHasTheGoldenBytes)
{
    const TPropietats p;
    // Comparing hex with spaces gives a byte-by-byte difference on failure.
    EXPECT_EQ(MainBlock(p).toHex(' '), kDefaultMainBlock.toHex(' '));
    // A fresh block is 255 bytes long; the offsets in PlacedFields hold only for this layout, with
    // empty texts and no logo.
    EXPECT_EQ(kDefaultMainBlock.size(), 255);
}

TEST(TPropietats, ExtensionBlockWithDefaultsHasTheGoldenBytes)
{
    // Fourteen length-prefixed labels, TextConfMed being the empty one. The four zero bytes after
    // the fourth label are one-byte options, with PriorPon first and EstNom last, as the
    // truncation test shows.
    const QByteArray expected =
        Txt("Media") + Txt("Desviaci\xF3n") + Txt("Casos") + Txt("Casos v\xE1lidos") +
        QByteArray::fromHex("00000000") + Txt("M\xE1ximo") + Txt("M\xEDnimo") + Txt("Suma") +
        Txt("%Suma") + Txt("Varianza") + Txt("Coef. de Variaci\xF3n") + Txt("") +
        Txt("Coef. de Correlaci\xF3n") + Txt("T de Student") + Txt("Ratios");
    EXPECT_EQ(Extension(TPropietats()).toHex(' '), expected.toHex(' '));
}

namespace {

// One fixed-place field of the main block: how to set it, how to see it, and where its bytes
// lie in the block when every text is empty and there is no logo.
struct PlacedField
{
    const char *name;
    std::function<void(TPropietats &)> set;
    std::function<bool(const TPropietats &)> isSet;
    // Byte position in the golden block, counted from 0.
    int offset;
    // The encoded test value, ready to patch into the golden block at offset.
    QByteArray bytes;
};

// Encodes the value as the block stores it: a float by its bit pattern, other 4-byte types as
// little-endian int32, anything else as one byte (so bool true is 01); 0x11223344 becomes 44 33 22
// 11. The lambdas copy the member pointer and value, so they stay usable after Place returns.
template <class T> PlacedField Place(const char *name, T TPropietats::*field, T value, int offset)
{
    QByteArray bytes;
    if constexpr (std::is_same_v<T, float>) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes.append(char((bits >> (8 * i)) & 0xFF));
    } else if constexpr (sizeof(T) == 4) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes.append(char((bits >> (8 * i)) & 0xFF));
    } else {
        bytes.append(char(value));
    }
    return {name, [=](TPropietats &p) { p.*field = value; },
            [=](const TPropietats &p) { return p.*field == value; }, offset, bytes};
}

std::vector<PlacedField> PlacedFields()
{
    using P = TPropietats;
    using U8 = std::uint8_t;
    using I32 = std::int32_t;
    // Test values use distinct bytes, so a field written at a shifted offset or in the wrong byte
    // order does not match. The gaps are length-prefixed texts, the logo count at 69, and fields
    // checked elsewhere, such as the ColorFon copies at 77 and 81 and the record-lists flag at
    // 226. PaperOr takes 1 because reading turns its other values into 0.
    return {
        Place<I32>("SpareInt1", &P::SpareInt1, 0x11223344, 1),
        Place("GuardarAuto", &P::GuardarAuto, true, 5),
        Place<I32>("GuardarMin", &P::GuardarMin, 0x01020304, 6),
        Place<U8>("TipusGrav", &P::TipusGrav, 3, 10),
        Place<U8>("DlgCodNoDef", &P::DlgCodNoDef, 2, 15),
        Place<I32>("DecEst", &P::DecEst, 0x0A0B0C0D, 17),
        Place<I32>("DecPer", &P::DecPer, 0x05060708, 21),
        Place<I32>("WeightVariable", &P::WeightVariable, 0x00000017, 25),
        Place<U8>("DesTaules", &P::DesTaules, 3, 29),
        Place("EliNomVar", &P::EliNomVar, true, 34),
        Place("EliTexExt", &P::EliTexExt, true, 35),
        Place("Weighted", &P::Weighted, true, 36),
        Place("AgrEsp", &P::AgrEsp, true, 37),
        Place<U8>("CopiedOption1", &P::CopiedOption1, 0x5A, 38),
        Place<U8>("AliText", &P::AliText, 2, 39),
        Place("EliColSenseInf", &P::EliColSenseInf, true, 40),
        Place("EliFilSenseInf", &P::EliFilSenseInf, true, 41),
        Place("EliColTot", &P::EliColTot, true, 42),
        Place("EliFilTot", &P::EliFilTot, true, 43),
        Place("EliInfBas", &P::EliInfBas, true, 44),
        Place("EliTotsNoPon", &P::EliTotsNoPon, true, 45),
        Place<U8>("SpareByte2", &P::SpareByte2, 0x5B, 46),
        Place("BCNsForaBas", &P::BCNsForaBas, true, 47),
        Place("BCNcForaBas", &P::BCNcForaBas, true, 48),
        Place("BCGuioForaBas", &P::BCGuioForaBas, true, 49),
        Place("BCNoDefForaBas", &P::BCNoDefForaBas, true, 50),
        Place("MosColNs", &P::MosColNs, true, 51),
        Place("MosFilNs", &P::MosFilNs, true, 52),
        Place("MosColNc", &P::MosColNc, true, 53),
        Place("MosFilNc", &P::MosFilNc, true, 54),
        Place("MosColFilt", &P::MosColFilt, true, 55),
        Place("MosFilFilt", &P::MosFilFilt, true, 56),
        Place("MosColNoDef", &P::MosColNoDef, true, 57),
        Place("MosFilNoDef", &P::MosFilNoDef, true, 58),
        Place("EstBasMit", &P::EstBasMit, true, 59),
        Place("EstBasDes", &P::EstBasDes, true, 60),
        Place("EstBasBas", &P::EstBasBas, true, 61),
        Place("MulMitMen", &P::MulMitMen, true, 62),
        Place("MulBasMen", &P::MulBasMen, true, 63),
        Place("MulPerBR", &P::MulPerBR, true, 64),
        Place("VarNoCodFre", &P::VarNoCodFre, true, 65),
        Place("VarNoCodEst", &P::VarNoCodEst, true, 66),
        Place("VarNoCod", &P::VarNoCod, true, 67),
        Place<U8>("SpareByte3", &P::SpareByte3, 0x5C, 68),
        Place<I32>("ColsTrunc", &P::ColsTrunc, 0x21222324, 73),
        Place<I32>("ColorSer1", &P::ColorSer1, 0x000001F1, 85),
        Place<I32>("ColorSer2", &P::ColorSer2, 0x000002F2, 89),
        Place<I32>("ColorSer3", &P::ColorSer3, 0x000003F3, 93),
        Place<I32>("ColorSer4", &P::ColorSer4, 0x000004F4, 97),
        Place<I32>("ColorSer5", &P::ColorSer5, 0x000005F5, 101),
        Place<I32>("ColorSer6", &P::ColorSer6, 0x000006F6, 105),
        Place<I32>("ColorSer7", &P::ColorSer7, 0x000007F7, 109),
        Place<I32>("ColorSer8", &P::ColorSer8, 0x000008F8, 113),
        Place<I32>("ColorSer9", &P::ColorSer9, 0x000009F9, 117),
        Place<I32>("ColorSer10", &P::ColorSer10, 0x00000AFA, 121),
        Place<I32>("ColorSer11", &P::ColorSer11, 0x00000BFB, 125),
        Place<I32>("PaperOr", &P::PaperOr, 1, 133),
        Place<I32>("FontTam", &P::FontTam, 0x31323334, 141),
        Place<I32>("SpareInt2", &P::SpareInt2, 0x35363738, 145),
        Place("MarSup", &P::MarSup, 1.5f, 149),
        Place("MarInf", &P::MarInf, 2.0f, 153),
        Place("MarEsq", &P::MarEsq, -3.25f, 157),
        Place("MarDre", &P::MarDre, 100.0f, 161),
        Place<U8>("CapAli", &P::CapAli, 1, 169),
        Place<U8>("PeuAli", &P::PeuAli, 0, 174),
        Place<I32>("PriPag", &P::PriPag, 0x41424344, 175),
        Place<U8>("SpareByte4", &P::SpareByte4, 0x5D, 183),
        Place<I32>("SpareInt3", &P::SpareInt3, 0x45464748, 184),
        Place<U8>("SpareByte5", &P::SpareByte5, 0x5E, 192),
        Place<I32>("SpareInt4", &P::SpareInt4, 0x494A4B4C, 193),
        Place<U8>("SpareByte6", &P::SpareByte6, 0x5F, 197),
        Place<U8>("SpareByte7", &P::SpareByte7, 0x60, 198),
        Place<I32>("ColorFondoCap", &P::ColorFondoCap, 0x51525354, 199),
        Place<I32>("ColorFondoDades", &P::ColorFondoDades, 0x55565758, 203),
        Place<I32>("PerMinCol", &P::PerMinCol, 0x595A5B5C, 207),
        Place<I32>("PerMinFil", &P::PerMinFil, 0x5D5E5F60, 211),
        Place("LinHor", &P::LinHor, true, 215),
        Place("LinVer", &P::LinVer, true, 216),
        Place("LinHorGrp", &P::LinHorGrp, true, 217),
        Place("LinVerGrp", &P::LinVerGrp, true, 218),
        Place("LinHorMarg", &P::LinHorMarg, true, 219),
        Place("LinVerMarg", &P::LinVerMarg, true, 220),
        Place("EliSimPercen", &P::EliSimPercen, true, 221),
        Place("EliCelZero", &P::EliCelZero, true, 222),
        Place<U8>("SpareByte1", &P::SpareByte1, 0x61, 223),
        Place("MosTamCapGrav", &P::MosTamCapGrav, true, 224),
        Place<U8>("TipusGravNDD", &P::TipusGravNDD, 2, 225),
        Place<U8>("VerifyShowStored", &P::VerifyShowStored, 0x62, 227),
        Place<U8>("ExportTypeDefault", &P::ExportTypeDefault, 0x63, 228),
        Place<U8>("SpareByte8", &P::SpareByte8, 0x64, 229),
        Place<U8>("SpareByte9", &P::SpareByte9, 0x65, 230),
        Place<U8>("ExpOffice", &P::ExpOffice, 3, 231),
    };
}

QByteArray Patched(QByteArray block, int offset, const QByteArray &bytes)
{
    // Overwrites bytes.size() bytes of a copy, keeping its length; the block is taken by value, so
    // the golden array is unchanged.
    block.replace(offset, bytes.size(), bytes);
    return block;
}

} // namespace

TEST(TPropietats, EachFieldIsWrittenAtItsPlaceInTheMainBlock)
{
    // One field at a time, so any other difference from the golden block points to a field written
    // from the wrong member.
    for (const PlacedField &f : PlacedFields()) {
        TPropietats p;
        f.set(p);
        EXPECT_EQ(MainBlock(p).toHex(' '), Patched(kDefaultMainBlock, f.offset, f.bytes).toHex(' '))
            << f.name;
    }
}

TEST(TPropietats, EachFieldIsReadFromItsPlaceInTheMainBlock)
{
    for (const PlacedField &f : PlacedFields()) {
        TPropietats p;
        ByteReader reader(Patched(kDefaultMainBlock, f.offset, f.bytes));
        // The reader must end exactly at byte 255, so a field read with the wrong width shifts the
        // end and fails atEnd.
        ASSERT_TRUE(p.LoadFromStream(reader)) << f.name;
        EXPECT_TRUE(reader.atEnd()) << f.name;
        EXPECT_TRUE(f.isSet(p)) << f.name;
    }
}

TEST(TPropietats, BackgroundColourIsWrittenTwiceAndTheSecondCopyIsRead)
{
    TPropietats p;
    // The same value is written at both 77 and 81; when the two copies differ on reading, the
    // value at 81 wins.
    p.ColorFon = 0x00123456;
    const QByteArray copy = QByteArray::fromHex("56341200");
    EXPECT_EQ(MainBlock(p).toHex(' '),
              Patched(Patched(kDefaultMainBlock, 77, copy), 81, copy).toHex(' '));

    TPropietats loaded;
    ByteReader reader(Patched(Patched(kDefaultMainBlock, 77, QByteArray::fromHex("01000000")), 81,
                              QByteArray::fromHex("02000000")));
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    EXPECT_EQ(loaded.ColorFon, 2);
}

TEST(TPropietats, LastSeriesColourAndThreeTableOptionsAreNotStored)
{
    // The store sets EliColSenseInfEsp to 1 while the object holds false; the freshly built loaded
    // object is true again, so this flag is not taken from the block. EliFilSenseInfEsp and
    // ColorSer12 are likewise absent and read back as their defaults.
    SetNumber("TabIAna", "EliColSenseInfEsp", 1);
    TPropietats p;
    p.ColorSer12 = 0x0ABCDE;
    p.EliFilSenseInfEsp = true;
    p.EliColSenseInfEsp = false;
    const QByteArray block = MainBlock(p);
    EXPECT_EQ(block, kDefaultMainBlock);

    TPropietats loaded;
    ByteReader reader(block);
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    EXPECT_EQ(loaded.ColorSer12, 0);
    EXPECT_FALSE(loaded.EliFilSenseInfEsp);
    EXPECT_TRUE(loaded.EliColSenseInfEsp);
}

TEST(TPropietats, LeadByteIsAlwaysWrittenZeroAndReadAsTheLock)
{
    TPropietats p;
    // LeadByte 1 on the object still writes 00, but a 01 in the block is read into LeadByte.
    p.LeadByte = 1;
    EXPECT_EQ(MainBlock(p), kDefaultMainBlock);

    TPropietats locked;
    ByteReader reader(Patched(kDefaultMainBlock, 0, QByteArray("\x01", 1)));
    ASSERT_TRUE(locked.LoadFromStream(reader));
    EXPECT_EQ(locked.LeadByte, 1);
}

TEST(TPropietats, RecordListsFlagIsSetWhenAnyOfTheThreeHoldsSomething)
{
    struct Case
    {
        const char *what;
        std::function<void(TPropietats &)> fill;
        char flag;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TPropietats &) {}, 0},
        {"list A", [](TPropietats &p) { p.RecordListA.Add(4); }, 1},
        {"list B only", [](TPropietats &p) { p.RecordListB.Add(9); }, 1},
        {"text only", [](TPropietats &p) { p.RecordListText = QStringLiteral("x"); }, 1},
    };
    for (const Case &c : cases) {
        TPropietats p;
        c.fill(p);
        // RecordListsPresent is true as soon as list A, list B or the text holds something, and
        // the block stores that as 01 at offset 226.
        EXPECT_EQ(p.RecordListsPresent(), c.flag == 1) << c.what;
        EXPECT_EQ(MainBlock(p).at(226), c.flag) << c.what;
    }
    // On reading, any non-zero byte, including 2 and 0xFF, sets HasRecordLists.
    for (char flag : {char(1), char(2), char(0xFF)}) {
        TPropietats p;
        ByteReader reader(Patched(kDefaultMainBlock, 226, QByteArray(1, flag)));
        ASSERT_TRUE(p.LoadFromStream(reader));
        EXPECT_TRUE(p.HasRecordLists) << int(flag);
    }
}

TEST(TPropietats, ReadingCorrectsPaperOrientationAndZeroSpareByte)
{
    struct Case
    {
        QByteArray paperOr;
        std::int32_t expected;
    };
    // PaperOr 1 is kept, while 2 and -1 read as 0.
    for (const Case &c :
         {Case{QByteArray::fromHex("01000000"), 1}, Case{QByteArray::fromHex("02000000"), 0},
          Case{QByteArray::fromHex("ffffffff"), 0}}) {
        TPropietats p;
        ByteReader reader(Patched(kDefaultMainBlock, 133, c.paperOr));
        ASSERT_TRUE(p.LoadFromStream(reader));
        EXPECT_EQ(p.PaperOr, c.expected) << c.paperOr.toHex().constData();
    }

    TPropietats p;
    // A zero at offset 229 reads as 7; the 3 set beforehand shows that the result comes from the
    // correction, not from the object's old state.
    p.SpareByte8 = 3;
    ByteReader reader(Patched(kDefaultMainBlock, 229, QByteArray(1, '\0')));
    ASSERT_TRUE(p.LoadFromStream(reader));
    EXPECT_EQ(p.SpareByte8, 7);
}

TEST(TPropietats, TextsDecimalCharAndLogoRoundTrip)
{
    TPropietats p;
    p.IntGra = QString::fromUtf8("Sí");
    p.DecimalChar = QLatin1Char('.');
    p.FitxerDesTaules = QStringLiteral("C:\\T\\tablas.txt");
    p.PaperTam = QStringLiteral("A4");
    p.FontNom = QStringLiteral("Courier New");
    p.CapTex = QString::fromUtf8("Cabecera €");
    p.PeuTex = QStringLiteral("Pie");
    p.SpareText1 = QStringLiteral("s1");
    p.SpareText2 = QStringLiteral("s2");
    // Contains a NUL and high bytes, so the logo must be carried as a counted byte array; sizeof -
    // 1 drops the terminator.
    static const char logo[] = "BM\x00\x01\xFF\x80 not a real bitmap";
    p.Logo = QByteArray(logo, sizeof logo - 1);
    p.TextMedia = QStringLiteral("Promedio");
    p.TextRat = QStringLiteral("Razones");
    p.TextConfMed = QStringLiteral("IC");
    p.PriorPon = true;
    p.CopiedOption2 = 7;
    p.CopiedOption3 = 9;
    p.EstNom = true;

    const QByteArray block = MainBlock(p);
    // IntGra sits at offset 11: its length and its Windows-1252 bytes.
    EXPECT_EQ(block.mid(11, 6).toHex(' '), QByteArray("02 00 00 00 53 ed"));
    // IntGra takes 2 more bytes than in the golden block, so DlgCodNoDef moves to 17 and
    // DecimalChar to 18.
    EXPECT_EQ(block.at(18), '.');
    const QByteArray ext = Extension(p);

    TPropietats loaded;
    ByteReader reader(block);
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    // The main block and the extension are read by separate readers, and each must be fully
    // consumed.
    EXPECT_TRUE(reader.atEnd());
    ByteReader extReader(ext);
    ASSERT_TRUE(loaded.LoadExtension(extReader));
    EXPECT_TRUE(extReader.atEnd());

    EXPECT_EQ(loaded.IntGra, p.IntGra);
    EXPECT_EQ(loaded.DecimalChar, QLatin1Char('.'));
    EXPECT_EQ(loaded.FitxerDesTaules, p.FitxerDesTaules);
    EXPECT_EQ(loaded.PaperTam, p.PaperTam);
    EXPECT_EQ(loaded.FontNom, p.FontNom);
    EXPECT_EQ(loaded.CapTex, p.CapTex);
    EXPECT_EQ(loaded.PeuTex, p.PeuTex);
    EXPECT_EQ(loaded.SpareText1, p.SpareText1);
    EXPECT_EQ(loaded.SpareText2, p.SpareText2);
    EXPECT_EQ(loaded.Logo, p.Logo);
    EXPECT_EQ(loaded.TextMedia, p.TextMedia);
    // TextDesTip was not changed, so its default label comes back.
    EXPECT_EQ(loaded.TextDesTip, QString::fromUtf8("Desviación"));
    EXPECT_EQ(loaded.TextRat, p.TextRat);
    EXPECT_EQ(loaded.TextConfMed, p.TextConfMed);
    EXPECT_TRUE(loaded.PriorPon);
    EXPECT_EQ(loaded.CopiedOption2, 7);
    EXPECT_EQ(loaded.CopiedOption3, 9);
    EXPECT_TRUE(loaded.EstNom);
    // Writing the loaded object again reproduces both blocks byte for byte.
    EXPECT_EQ(MainBlock(loaded), block);
    EXPECT_EQ(Extension(loaded), ext);
}

TEST(TPropietats, LogoCountOfZeroOrLessEmptiesTheLogo)
{
    // The count is read as int32: zero, -1 and the most negative value (00000080 little-endian)
    // all empty the logo, consume no logo bytes, and leave the rest of the block readable.
    for (const QByteArray &count :
         {QByteArray::fromHex("00000000"), QByteArray::fromHex("ffffffff"),
          QByteArray::fromHex("00000080")}) {
        TPropietats p;
        p.Logo = QByteArray("old");
        ByteReader reader(Patched(kDefaultMainBlock, 69, count));
        ASSERT_TRUE(p.LoadFromStream(reader)) << count.toHex().constData();
        EXPECT_TRUE(p.Logo.isEmpty());
    }
}

TEST(TPropietats, MainBlockCutShortAtAnyLengthFailsAndKeepsWhatWasRead)
{
    // Texts and a logo are filled in, so a cut can fall inside a length, text bytes or logo bytes.
    TPropietats source;
    source.IntGra = QStringLiteral("abc");
    source.CapTex = QStringLiteral("cap");
    source.Logo = QByteArray("logo-bytes");
    source.GuardarMin = 33;
    source.TipusGrav = 2;
    const QByteArray block = MainBlock(source);
    // Every prefix shorter than the block must fail, yet fields read completely before the cut
    // keep their loaded values while later fields keep their defaults.
    for (qsizetype n = 0; n < block.size(); ++n) {
        TPropietats p;
        ByteReader reader(block.left(n));
        EXPECT_FALSE(p.LoadFromStream(reader)) << n;
        // GuardarMin ends at byte 10 and TipusGrav at byte 11.
        EXPECT_EQ(p.GuardarMin, n >= 10 ? 33 : 10) << n;
        EXPECT_EQ(p.TipusGrav, n >= 11 ? 2 : 0) << n;
    }
    TPropietats whole;
    ByteReader reader(block);
    EXPECT_TRUE(whole.LoadFromStream(reader));
}

TEST(TPropietats, HostileCountsInTheMainBlockFailCleanly)
{
    // Text length of FitxerDesTaules (offset 30): negative, and far beyond the block.
    for (const QByteArray &length :
         {QByteArray::fromHex("ffffffff"), QByteArray::fromHex("ffffff7f")}) {
        TPropietats p;
        // Little-endian ffffffff is -1 and ffffff7f is 2147483647, far beyond the 255-byte block;
        // loading fails and the text stays empty.
        ByteReader reader(Patched(kDefaultMainBlock, 30, length));
        EXPECT_FALSE(p.LoadFromStream(reader)) << length.toHex().constData();
        EXPECT_TRUE(p.FitxerDesTaules.isEmpty());
    }
    // Logo count beyond the block.
    TPropietats p;
    // The old logo survives a count larger than the block, so a failed read does not replace it.
    p.Logo = QByteArray("keep");
    ByteReader reader(Patched(kDefaultMainBlock, 69, QByteArray::fromHex("ffffff7f")));
    EXPECT_FALSE(p.LoadFromStream(reader));
    EXPECT_EQ(p.Logo, QByteArray("keep"));
}

TEST(TPropietats, ExtensionCutShortKeepsTheFieldsReadBeforeTheEnd)
{
    TPropietats source;
    source.TextMedia = QStringLiteral("M1");
    source.TextCasosVal = QStringLiteral("CV");
    source.PriorPon = true;
    source.CopiedOption3 = 5;
    source.EstNom = true;
    source.TextMax = QStringLiteral("X");
    source.TextRat = QStringLiteral("R");
    const QByteArray ext = Extension(source);
    const qsizetype fourTexts = 4 * 4 + 2 + 10 + 5 + 2; // "M1", "Desviación", "Casos", "CV"

    for (qsizetype n = 0; n < ext.size(); ++n) {
        TPropietats p;
        ByteReader reader(ext.left(n));
        EXPECT_FALSE(p.LoadExtension(reader)) << n;
        EXPECT_EQ(p.TextMedia, n >= 6 ? QStringLiteral("M1") : QStringLiteral("Media")) << n;
        // "Desviación" is 10 bytes, so fourTexts is 35. PriorPon is the first byte after the four
        // labels and appears once n exceeds 35; EstNom is the fourth such byte and needs n of at
        // least 39. TextMedia is complete at 6 bytes: a 4-byte length plus "M1".
        EXPECT_EQ(p.PriorPon, n > fourTexts) << n;
        EXPECT_EQ(p.EstNom, n >= fourTexts + 4) << n;
        // TextRat is the last label and is never complete in a cut block, so it keeps its default.
        EXPECT_EQ(p.TextRat, QStringLiteral("Ratios")) << n;
    }
    TPropietats whole;
    ByteReader reader(ext);
    EXPECT_TRUE(whole.LoadExtension(reader));
    EXPECT_EQ(whole.TextRat, QStringLiteral("R"));
}

TEST(TPropietats, ResetClearsOnlyTheVerificationFlagAndRecordLists)
{
    TPropietats p;
    p.VerifyShowStored = 1;
    p.RecordListA.Add(1);
    p.RecordListB.Add(2);
    p.RecordListText = QStringLiteral("t");
    p.GuardarMin = 55;
    p.LeadByte = 1;
    // Reset touches only the verification flag and the three record lists; other fields, LeadByte
    // included, keep their values.
    p.Reset();
    EXPECT_EQ(p.VerifyShowStored, 0);
    EXPECT_EQ(p.RecordListA.Count(), 0);
    EXPECT_EQ(p.RecordListB.Count(), 0);
    EXPECT_TRUE(p.RecordListText.isEmpty());
    EXPECT_EQ(p.GuardarMin, 55);
    EXPECT_EQ(p.LeadByte, 1);
}

TEST(TPropietats, ClearReloadsTheDefaultsFromTheSettings)
{
    TPropietats p;
    // Loads a block with lead byte 01 and GuardarMin 99 (hex 63), so Clear has non-default state
    // to undo.
    ByteReader reader(Patched(Patched(kDefaultMainBlock, 0, QByteArray("\x01", 1)), 6,
                              QByteArray::fromHex("63000000")));
    ASSERT_TRUE(p.LoadFromStream(reader));
    p.RecordListA.Add(3);
    p.VerifyShowStored = 1;
    p.Logo = QByteArray("BM");
    p.WeightVariable = 4;
    p.Weighted = true;
    p.FileOrigin = TPropietats::OriginKvt10;
    // The store changes after construction, so GuardarMin 20 after Clear shows that Clear reads
    // the settings again rather than restoring values captured earlier.
    SetText("Generals", "GuardarMin", QStringLiteral("20"));

    // Clear also resets LeadByte to 0, empties the logo and lists, drops the weighting and returns
    // FileOrigin to OriginStream.
    p.Clear();
    EXPECT_EQ(p.LeadByte, 0);
    EXPECT_EQ(p.GuardarMin, 20);
    EXPECT_EQ(p.RecordListA.Count(), 0);
    EXPECT_EQ(p.VerifyShowStored, 0);
    EXPECT_TRUE(p.Logo.isEmpty());
    EXPECT_EQ(p.WeightVariable, -1);
    EXPECT_FALSE(p.Weighted);
    EXPECT_EQ(p.FileOrigin, TPropietats::OriginStream);
}
