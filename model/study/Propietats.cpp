// TPropietats, the study properties: defaults from the settings store, and the properties block
// and extension block of the study file.

#include "model/study/Propietats.h"

#include "expr/Keywords.h"
#include "model/support/Misc.h"
#include "model/support/Registry.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"

#include <bit>
#include <cmath>
#include <limits>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Section names in the settings store; each group of reads in LoadRegistryDefaults uses one of
// them.
const QString kGenerals = QStringLiteral("Generals");
const QString kCentreCalcul = QStringLiteral("Centre Calcul");
const QString kVisualitzacio = QStringLiteral("Visualitzacio");
const QString kTabIAna = QStringLiteral("TabIAna");
const QString kVisGrafics = QStringLiteral("VisGrafics");
const QString kPagina = QStringLiteral("Pagina");
const QString kVisFont = QStringLiteral("VisFont");

// Fallback meaning "not one of the accepted values" for settings mapped through a table.
constexpr std::int32_t kNoValue = -1;

bool Flag(const QString &section, const char *name)
{
    return ReadRegistryBool(section, QLatin1String(name));
}

QString Text(const QString &section, const char *name)
{
    return ReadRegistryString(section, QLatin1String(name));
}

// Goes through TPropietats::RegistryInteger, so a setting whose text does not parse as an integer
// yields the fallback.
std::int32_t Integer(const QString &section, const char *name, std::int32_t fallback)
{
    return TPropietats::RegistryInteger(section, QLatin1String(name), fallback);
}

// Byte settings keep the low 8 bits of the integer before their range check.
std::uint8_t LowByte(std::int32_t value)
{
    // The cast keeps the value modulo 256: -1 gives 255, 256 gives 0 and 258 gives 2, so an
    // out-of-range integer can still pass the byte range checks that follow.
    return static_cast<std::uint8_t>(value & 0xFF);
}

// The interface-language text of a statistic label. The two last names are not used by the
// expression language and its tables may leave them empty: the Spanish names stand in then.
QString LanguageLabel(int textIndex)
{
    // The text is taken by index from the interface-language table; for any index other than the
    // two below, an empty text is returned as it is.
    const QString text = LanguageTexts()[textIndex];
    if (!text.isEmpty())
        return text;
    if (textIndex == 173)
        return QStringLiteral("T de Student");
    if (textIndex == 174)
        return QStringLiteral("Ratios");
    return text;
}

// A statistic label: the setting, or the interface-language text when the setting is empty.
QString Label(const char *name, int textIndex)
{
    // An empty setting counts as unset, so a label cannot be stored as empty text.
    const QString value = Text(kTabIAna, name);
    return value.isEmpty() ? LanguageLabel(textIndex) : value;
}

// First character of the locale's decimal separator; a comma if the locale gives none.
QChar LocaleDecimalChar()
{
    const QString separator = TMisc::GetDecimalSeparator();
    return separator.isEmpty() ? QLatin1Char(',') : separator.at(0);
}

// Writes the raw bit pattern of the float as a 32-bit unsigned value with no numeric conversion;
// FieldReader::Single turns the same pattern back.
void WriteFloat(ByteWriter &writer, float value)
{
    writer.writeUInt32(std::bit_cast<std::uint32_t>(value));
}

// Reads the fields of a block one by one. A field is assigned only when its read succeeded;
// after the first failure nothing more is read (the reader's failure is sticky), so the fields
// read before it keep their new values and the rest keep the old ones.
class FieldReader
{
public:
    // Holds a reference only, so the ByteReader must outlive the FieldReader.
    explicit FieldReader(ByteReader &reader) : r_(reader) {}

    bool ok() const { return r_.ok(); }

    void Byte(std::uint8_t &field)
    {
        // Each method reads into a local and assigns only on success, which is what leaves a field
        // unchanged once the reader has failed.
        std::uint8_t v = 0;
        if (r_.readUInt8(v))
            field = v;
    }
    void Bool(bool &field)
    {
        bool v = false;
        if (r_.readBool(v))
            field = v;
    }
    void Int(std::int32_t &field)
    {
        std::int32_t v = 0;
        if (r_.readInt32(v))
            field = v;
    }
    void Single(float &field)
    {
        std::uint32_t v = 0;
        if (r_.readUInt32(v))
            field = std::bit_cast<float>(v);
    }
    void Text(QString &field)
    {
        QString v;
        if (r_.readString(v))
            field = v;
    }
    void Char(QChar &field)
    {
        std::uint8_t v = 0;
        // One byte in the Cp1252 code page, the counterpart of Cp1252Byte in SaveToStream.
        if (r_.readUInt8(v))
            field = vexaldrin::CharFromCp1252(v);
    }
    ByteReader &reader() { return r_; }

private:
    ByteReader &r_;
};

} // namespace

TPropietats::TPropietats()
{
    // A newly made object therefore holds settings-store values before any block is loaded over
    // them.
    LoadRegistryDefaults();
}

std::int32_t TPropietats::RegistryInteger(const QString &section, const QString &name,
                                          std::int32_t fallback)
{
    int value = 0;
    // Any text that TryStrToInt rejects gives the fallback rather than an error.
    if (!vexaldrin::TryStrToInt(ReadRegistryString(section, name), value))
        return fallback;
    return value;
}

float TPropietats::RegistryMargin(const QString &section, const QString &name, float fallback)
{
    double value = 0;
    // Example: a text of 1e40 parses as a double but exceeds the float maximum, so the fallback is
    // returned.
    if (!vexaldrin::TryStrToFloat(ReadRegistryString(section, name), value))
        return fallback;
    // A margin must fit a single-precision field; anything else is as unreadable as a bad text.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(value);
}

bool TPropietats::LoadRegistryDefaults()
{
    // These fields have no setting; they get fixed start values, and only LoadFromStream changes
    // them afterwards.
    HasRecordLists = false;
    SpareByte1 = 0;
    LeadByte = 0;
    FileOrigin = OriginStream;
    SpareInt1 = 1;
    Weighted = false;
    WeightVariable = -1;
    CopiedOption1 = 1;
    SpareByte2 = 1;
    SpareByte3 = 0;
    SpareInt2 = 0;
    SpareText1.clear();
    SpareByte4 = 0;
    SpareInt3 = 1;
    SpareText2.clear();
    SpareByte5 = 0;
    SpareInt4 = 1;
    SpareByte6 = 0;
    SpareByte7 = 0;
    SpareByte8 = 7;
    SpareByte9 = 1;
    CopiedOption2 = 0;
    CopiedOption3 = 0;

    // "Generals"
    GuardarAuto = Flag(kGenerals, "GuardarAuto");
    GuardarMin = Integer(kGenerals, "GuardarMin", 10);
    IntGra = Text(kGenerals, "IntGra");
    DlgCodNoDef = LowByte(Integer(kGenerals, "DlgCodNoDef", 0));
    TipusGrav = LowByte(Integer(kGenerals, "TipusGrav", 0));
    // Accepted range 0 to 3 after the low-byte cut; 260 becomes 4, which is out of range and turns
    // into 0.
    if (TipusGrav > 3)
        TipusGrav = 0;
    TipusGravNDD = LowByte(Integer(kGenerals, "TipusGravNDD", 0));
    if (TipusGravNDD > 2)
        TipusGravNDD = 0;
    // Takes the already range-checked value; the file block can replace it later.
    ExportTypeDefault = TipusGravNDD;
    DecEst = Integer(kGenerals, "DecEst", 2);
    DecPer = Integer(kGenerals, "DecPer", 0);
    {
        const QString office = Text(kGenerals, "ExpOffice");
        // Compared exactly against the texts 1, 2 and 3; any other text, empty included, gives 0.
        if (office == QLatin1String("1"))
            ExpOffice = 1;
        else if (office == QLatin1String("2"))
            ExpOffice = 2;
        else if (office == QLatin1String("3"))
            ExpOffice = 3;
        else
            ExpOffice = 0;
    }

    // "Centre Calcul"
    MosTamCapGrav = Flag(kCentreCalcul, "MosTamCapGrav");

    // Comes from the locale, not the settings store; a loaded block replaces it.
    DecimalChar = LocaleDecimalChar();

    // "TabIAna"
    AgrEsp = Flag(kTabIAna, "AgrEsp");
    {
        const std::uint8_t align = LowByte(Integer(kTabIAna, "AliText", 0));
        // Settings 1 and 2 both become 2, and every other value becomes 0: 1 gives 2, 3 gives 0.
        AliText = (align == 1 || align == 2) ? 2 : 0;
    }
    EliColSenseInf = Flag(kTabIAna, "EliColSenseInf");
    EliFilSenseInf = Flag(kTabIAna, "EliFilSenseInf");
    EliColSenseInfEsp = Flag(kTabIAna, "EliColSenseInfEsp");
    EliFilSenseInfEsp = Flag(kTabIAna, "EliFilSenseInfEsp");
    EliNomVar = Flag(kTabIAna, "EliNomVar");
    EliTexExt = Flag(kTabIAna, "EliTexExt");
    EliFilTot = Flag(kTabIAna, "EliFilTot");
    EliColTot = Flag(kTabIAna, "EliColTot");
    EliInfBas = Flag(kTabIAna, "EliInfBas");
    EliTotsNoPon = Flag(kTabIAna, "EliTotsNoPon");
    BCNsForaBas = Flag(kTabIAna, "BCNsForaBas");
    BCNcForaBas = Flag(kTabIAna, "BCNcForaBas");
    BCGuioForaBas = Flag(kTabIAna, "BCGuioForaBas");
    BCNoDefForaBas = Flag(kTabIAna, "BCNoDefForaBas");
    MosColNs = Flag(kTabIAna, "MosColNs");
    MosFilNs = Flag(kTabIAna, "MosFilNs");
    MosColNc = Flag(kTabIAna, "MosColNc");
    MosFilNc = Flag(kTabIAna, "MosFilNc");
    MosColFilt = Flag(kTabIAna, "MosColFilt");
    MosFilFilt = Flag(kTabIAna, "MosFilFilt");
    MosColNoDef = Flag(kTabIAna, "MosColNoDef");
    MosFilNoDef = Flag(kTabIAna, "MosFilNoDef");
    EstBasMit = Flag(kTabIAna, "EstBasMit");
    EstBasDes = Flag(kTabIAna, "EstBasDes");
    EstBasBas = Flag(kTabIAna, "EstBasBas");
    EstNom = Flag(kTabIAna, "EstNom");
    MulMitMen = Flag(kTabIAna, "MulMitMen");
    MulBasMen = Flag(kTabIAna, "MulBasMen");
    MulPerBR = Flag(kTabIAna, "MulPerBR");
    VarNoCodFre = Flag(kTabIAna, "VarNoCodFre");
    VarNoCodEst = Flag(kTabIAna, "VarNoCodEst");
    VarNoCod = Flag(kTabIAna, "VarNoCod");
    PriorPon = Flag(kTabIAna, "PriorPon");
    TextMedia = Label("TextMedia", 11);
    TextDesTip = Label("TextDesTip", 12);
    TextCasos = Label("TextCasos", 13);
    TextCasosVal = Label("TextCasosVal", 14);
    TextMax = Label("TextMax", 165);
    TextMin = Label("TextMin", 166);
    TextSum = Label("TextSum", 167);
    TextporSum = Label("TextporSum", 168);
    TextVar = Label("TextVar", 169);
    TextCoefVar = Label("TextCoefVar", 170);
    TextConfMed = Label("TextConfMed", 171);
    TextCofcorr = Label("TextCofcorr", 172);
    // Indexes 173 and 174 are the two labels LanguageLabel supplies itself when the table text is
    // empty.
    TextStu = Label("TextStu", 173);
    TextRat = Label("TextRat", 174);

    // Not a setting: the defaults always start with no logo.
    Logo.clear();

    // "Visualitzacio"
    ColsTrunc = Integer(kVisualitzacio, "ColsTrunc", 10);
    {
        const std::uint8_t destination = LowByte(Integer(kVisualitzacio, "DesTaules", kNoValue));
        // Stored one higher than the setting: 0 to 2 become 1 to 3. A missing setting gives
        // kNoValue, whose low byte is 255, so it becomes 1.
        DesTaules = destination <= 2 ? destination + 1 : 1;
    }
    FitxerDesTaules = Text(kVisualitzacio, "FitxerDesTaules");
    ColorFondoCap = Integer(kVisualitzacio, "ColorFondoCap", 0x1000009);
    ColorFondoDades = Integer(kVisualitzacio, "ColorFondoDades", 0xFFFFFF);
    PerMinCol = Integer(kVisualitzacio, "PerMinCol", 100);
    PerMinFil = Integer(kVisualitzacio, "PerMinFil", 100);
    LinHor = Flag(kVisualitzacio, "LinHor");
    LinVer = Flag(kVisualitzacio, "LinVer");
    LinHorGrp = Flag(kVisualitzacio, "LinHorGrp");
    LinVerGrp = Flag(kVisualitzacio, "LinVerGrp");
    LinHorMarg = Flag(kVisualitzacio, "LinHorMarg");
    LinVerMarg = Flag(kVisualitzacio, "LinVerMarg");
    EliSimPercen = Flag(kVisualitzacio, "EliSimPercen");
    EliCelZero = Flag(kVisualitzacio, "EliCelZero");

    // "VisGrafics"
    ColorFon = Integer(kVisGrafics, "ColorFon", 0xFFFFFF);
    ColorSer1 = Integer(kVisGrafics, "ColorSer1", 0xC0C0C0);
    ColorSer2 = Integer(kVisGrafics, "ColorSer2", 0x00FFFF);
    ColorSer3 = Integer(kVisGrafics, "ColorSer3", 0x40FF00);
    ColorSer4 = Integer(kVisGrafics, "ColorSer4", 0x808000);
    ColorSer5 = Integer(kVisGrafics, "ColorSer5", 0x0000FF);
    ColorSer6 = Integer(kVisGrafics, "ColorSer6", 0xFFFF00);
    ColorSer7 = Integer(kVisGrafics, "ColorSer7", 0x8000FF);
    ColorSer8 = Integer(kVisGrafics, "ColorSer8", 0x0080FF);
    ColorSer9 = Integer(kVisGrafics, "ColorSer9", 0x800080);
    ColorSer10 = Integer(kVisGrafics, "ColorSer10", 0x000080);
    ColorSer11 = Integer(kVisGrafics, "ColorSer11", 0xFF0000);
    ColorSer12 = Integer(kVisGrafics, "ColorSer12", 0);

    // "Pagina"
    PaperTam = Text(kPagina, "PaperTam");
    PaperOr = Integer(kPagina, "PaperOr", 0);
    // Each margin falls back to 2.54 when its setting is missing, unreadable or outside
    // single-precision range.
    MarSup = RegistryMargin(kPagina, QStringLiteral("MarSup"), 2.54f);
    MarInf = RegistryMargin(kPagina, QStringLiteral("MarInf"), 2.54f);
    MarEsq = RegistryMargin(kPagina, QStringLiteral("MarEsq"), 2.54f);
    MarDre = RegistryMargin(kPagina, QStringLiteral("MarDre"), 2.54f);
    CapTex = Text(kPagina, "CapTex");
    {
        const std::uint8_t align = LowByte(Integer(kPagina, "CapAli", kNoValue));
        // A missing setting gives 255 through kNoValue, so the header falls back to 0, while the
        // footer check below falls back to 2.
        CapAli = align <= 2 ? align : 0;
    }
    PeuTex = Text(kPagina, "PeuTex");
    {
        const std::uint8_t align = LowByte(Integer(kPagina, "PeuAli", kNoValue));
        PeuAli = align <= 2 ? align : 2;
    }
    PriPag = Integer(kPagina, "PriPag", 1);

    // "VisFont"
    FontNom = Text(kVisFont, "FontNom");
    FontTam = Integer(kVisFont, "FontTam", 7);

    // Always reports success; every setting that cannot be read falls back to its default instead.
    return true;
}

void TPropietats::Reset()
{
    // Clears only the record lists and VerifyShowStored, leaving all settings as they are.
    VerifyShowStored = 0;
    RecordListA.Clear();
    RecordListB.Clear();
    RecordListText.clear();
}

void TPropietats::Clear()
{
    Reset();
    // Reset runs first; LoadRegistryDefaults then also sets HasRecordLists back to false.
    LoadRegistryDefaults();
}

bool TPropietats::RecordListsPresent() const
{
    // Worked out from the lists' content rather than read from HasRecordLists, so the saved flag
    // always matches what is present at save time.
    return RecordListA.Count() > 0 || RecordListB.Count() > 0 || !RecordListText.isEmpty();
}

bool TPropietats::SaveToStream(ByteWriter &w) const
{
    // The lead byte is always written as 0, whatever LeadByte holds after a load.
    w.writeUInt8(0);
    w.writeInt32(SpareInt1);
    w.writeBool(GuardarAuto);
    w.writeInt32(GuardarMin);
    w.writeUInt8(TipusGrav);
    w.writeString(IntGra);
    w.writeUInt8(DlgCodNoDef);
    w.writeUInt8(vexaldrin::Cp1252Byte(DecimalChar));
    w.writeInt32(DecEst);
    w.writeInt32(DecPer);
    w.writeInt32(WeightVariable);
    w.writeUInt8(DesTaules);
    w.writeString(FitxerDesTaules);

    // The field order and widths must match LoadFromStream exactly; moving or resizing one field
    // on one side shifts every later field on reload.
    w.writeBool(EliNomVar);
    w.writeBool(EliTexExt);
    w.writeBool(Weighted);
    w.writeBool(AgrEsp);
    w.writeUInt8(CopiedOption1);
    w.writeUInt8(AliText);
    w.writeBool(EliColSenseInf);
    w.writeBool(EliFilSenseInf);
    w.writeBool(EliColTot);
    w.writeBool(EliFilTot);
    w.writeBool(EliInfBas);
    w.writeBool(EliTotsNoPon);
    w.writeUInt8(SpareByte2);

    // The loops write in initializer-list order, and LoadFromStream walks the same lists in the
    // same order.
    for (bool option : {BCNsForaBas, BCNcForaBas, BCGuioForaBas, BCNoDefForaBas, MosColNs, MosFilNs,
                        MosColNc, MosFilNc, MosColFilt, MosFilFilt, MosColNoDef, MosFilNoDef})
        w.writeBool(option);

    for (bool option : {EstBasMit, EstBasDes, EstBasBas, MulMitMen, MulBasMen, MulPerBR,
                        VarNoCodFre, VarNoCodEst, VarNoCod})
        w.writeBool(option);
    w.writeUInt8(SpareByte3);

    // An int32 length followed by the raw bytes; an empty logo writes 0 and no bytes.
    w.writeInt32(static_cast<std::int32_t>(Logo.size()));
    w.writeBytes(Logo);

    w.writeInt32(ColsTrunc);
    w.writeInt32(ColorFon);
    // Twelve chart colours starting again at the background: the last series colour has never
    // had a place in the block.
    for (std::int32_t colour : {ColorFon, ColorSer1, ColorSer2, ColorSer3, ColorSer4, ColorSer5,
                                ColorSer6, ColorSer7, ColorSer8, ColorSer9, ColorSer10, ColorSer11})
        w.writeInt32(colour);

    w.writeString(PaperTam);
    w.writeInt32(PaperOr);
    w.writeString(FontNom);
    w.writeInt32(FontTam);
    w.writeInt32(SpareInt2);
    WriteFloat(w, MarSup);
    WriteFloat(w, MarInf);
    WriteFloat(w, MarEsq);
    WriteFloat(w, MarDre);
    w.writeString(CapTex);
    w.writeUInt8(CapAli);
    w.writeString(PeuTex);
    w.writeUInt8(PeuAli);
    w.writeInt32(PriPag);
    w.writeString(SpareText1);
    w.writeUInt8(SpareByte4);
    w.writeInt32(SpareInt3);
    w.writeString(SpareText2);
    w.writeUInt8(SpareByte5);
    w.writeInt32(SpareInt4);
    w.writeUInt8(SpareByte6);
    w.writeUInt8(SpareByte7);
    w.writeInt32(ColorFondoCap);
    w.writeInt32(ColorFondoDades);
    w.writeInt32(PerMinCol);
    w.writeInt32(PerMinFil);
    for (bool option :
         {LinHor, LinVer, LinHorGrp, LinVerGrp, LinHorMarg, LinVerMarg, EliSimPercen, EliCelZero})
        w.writeBool(option);
    w.writeUInt8(SpareByte1);
    w.writeBool(MosTamCapGrav);
    w.writeUInt8(TipusGravNDD);
    // Written from the content test, while LoadFromStream reads this byte into HasRecordLists.
    w.writeBool(RecordListsPresent());
    w.writeUInt8(VerifyShowStored);
    w.writeUInt8(ExportTypeDefault);
    w.writeUInt8(SpareByte8);
    w.writeUInt8(SpareByte9);
    w.writeUInt8(ExpOffice);
    // Zero padding of MainBlockReservedBytes; LoadFromStream skips the same count.
    w.writeBytes(QByteArray(MainBlockReservedBytes, '\0'));
    // Returns true without checking the writer.
    return true;
}

bool TPropietats::LoadFromStream(ByteReader &reader)
{
    FieldReader f(reader);
    // Kept from the file, even though SaveToStream writes 0 in this place.
    f.Byte(LeadByte);
    f.Int(SpareInt1);
    f.Bool(GuardarAuto);
    f.Int(GuardarMin);
    f.Byte(TipusGrav);
    f.Text(IntGra);
    f.Byte(DlgCodNoDef);
    // Replaces the locale-based value set by LoadRegistryDefaults.
    f.Char(DecimalChar);
    f.Int(DecEst);
    f.Int(DecPer);
    f.Int(WeightVariable);
    f.Byte(DesTaules);
    f.Text(FitxerDesTaules);

    f.Bool(EliNomVar);
    f.Bool(EliTexExt);
    f.Bool(Weighted);
    f.Bool(AgrEsp);
    f.Byte(CopiedOption1);
    f.Byte(AliText);
    f.Bool(EliColSenseInf);
    f.Bool(EliFilSenseInf);
    f.Bool(EliColTot);
    f.Bool(EliFilTot);
    f.Bool(EliInfBas);
    f.Bool(EliTotsNoPon);
    f.Byte(SpareByte2);

    for (bool *option :
         {&BCNsForaBas, &BCNcForaBas, &BCGuioForaBas, &BCNoDefForaBas, &MosColNs, &MosFilNs,
          &MosColNc, &MosFilNc, &MosColFilt, &MosFilFilt, &MosColNoDef, &MosFilNoDef})
        f.Bool(*option);

    for (bool *option : {&EstBasMit, &EstBasDes, &EstBasBas, &MulMitMen, &MulBasMen, &MulPerBR,
                         &VarNoCodFre, &VarNoCodEst, &VarNoCod})
        f.Bool(*option);
    f.Byte(SpareByte3);

    {
        // Read straight from the reader: a count of 0 or less, such as -5, clears Logo; a positive
        // count reads that many bytes. A failed read leaves Logo unchanged and, since the failure
        // is sticky, stops every later field.
        std::int32_t count = 0;
        if (reader.readInt32(count)) {
            if (count <= 0) {
                Logo.clear();
            } else {
                QByteArray bytes;
                if (reader.readBytes(count, bytes))
                    Logo = bytes;
            }
        }
    }

    f.Int(ColsTrunc);
    // ColorFon is read twice; the value from the run below overwrites this one.
    f.Int(ColorFon);
    // The second run of colours starts again at the background colour; the last series colour
    // is not in the block and keeps its value.
    for (std::int32_t *colour :
         {&ColorFon, &ColorSer1, &ColorSer2, &ColorSer3, &ColorSer4, &ColorSer5, &ColorSer6,
          &ColorSer7, &ColorSer8, &ColorSer9, &ColorSer10, &ColorSer11})
        f.Int(*colour);

    f.Text(PaperTam);
    f.Int(PaperOr);
    // Checked only after a successful read, so a failure leaves the old value alone; any value
    // other than 0 or 1, such as 2, becomes 0.
    if (f.ok() && PaperOr != 0 && PaperOr != 1)
        PaperOr = 0;
    f.Text(FontNom);
    f.Int(FontTam);
    f.Int(SpareInt2);
    f.Single(MarSup);
    f.Single(MarInf);
    f.Single(MarEsq);
    f.Single(MarDre);
    f.Text(CapTex);
    f.Byte(CapAli);
    f.Text(PeuTex);
    f.Byte(PeuAli);
    f.Int(PriPag);
    f.Text(SpareText1);
    f.Byte(SpareByte4);
    f.Int(SpareInt3);
    f.Text(SpareText2);
    f.Byte(SpareByte5);
    f.Int(SpareInt4);
    f.Byte(SpareByte6);
    f.Byte(SpareByte7);
    f.Int(ColorFondoCap);
    f.Int(ColorFondoDades);
    f.Int(PerMinCol);
    f.Int(PerMinFil);
    for (bool *option : {&LinHor, &LinVer, &LinHorGrp, &LinVerGrp, &LinHorMarg, &LinVerMarg,
                         &EliSimPercen, &EliCelZero})
        f.Bool(*option);
    f.Byte(SpareByte1);
    f.Bool(MosTamCapGrav);
    f.Byte(TipusGravNDD);
    // The flag is taken from the file; SaveToStream writes it from the lists' content instead.
    f.Bool(HasRecordLists);
    f.Byte(VerifyShowStored);
    f.Byte(ExportTypeDefault);
    f.Byte(SpareByte8);
    // A stored 0 is replaced by 7, the same value LoadRegistryDefaults gives this field.
    if (f.ok() && SpareByte8 == 0)
        SpareByte8 = 7;
    f.Byte(SpareByte9);
    f.Byte(ExpOffice);
    // The reserved bytes are skipped without being read into any field; the result below also
    // covers this skip.
    reader.skip(MainBlockReservedBytes);
    // False if any read or the skip failed; fields read before the failure keep their new values.
    return reader.ok();
}

void TPropietats::SaveExtension(ByteWriter &w) const
{
    // The extension block, separate from the main block; LoadExtension must read it in the same
    // order.
    for (const QString *text : {&TextMedia, &TextDesTip, &TextCasos, &TextCasosVal})
        w.writeString(*text);
    w.writeBool(PriorPon);
    w.writeUInt8(CopiedOption2);
    w.writeUInt8(CopiedOption3);
    w.writeBool(EstNom);
    for (const QString *text : {&TextMax, &TextMin, &TextSum, &TextporSum, &TextVar, &TextCoefVar,
                                &TextConfMed, &TextCofcorr, &TextStu, &TextRat})
        w.writeString(*text);
}

bool TPropietats::LoadExtension(ByteReader &reader)
{
    FieldReader f(reader);
    // Mirrors SaveExtension field by field.
    for (QString *text : {&TextMedia, &TextDesTip, &TextCasos, &TextCasosVal})
        f.Text(*text);
    f.Bool(PriorPon);
    f.Byte(CopiedOption2);
    f.Byte(CopiedOption3);
    f.Bool(EstNom);
    for (QString *text : {&TextMax, &TextMin, &TextSum, &TextporSum, &TextVar, &TextCoefVar,
                          &TextConfMed, &TextCofcorr, &TextStu, &TextRat})
        f.Text(*text);
    // On failure, labels read before it keep the file's text and the rest keep the values from the
    // settings store.
    return f.ok();
}
