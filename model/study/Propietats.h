#pragma once

// TPropietats ("propietats", properties): the study-wide properties and the options the study
// file carries for the statistics package.

#include "model/support/Lists.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <cstdint>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// Study-wide properties: autosave, recording type, decimal character, weighting, the defaults
// every new variable copies, and the table, chart, page and font options the study file carries
// for the statistics package. Defaults come from the settings store; the contents travel in the
// main properties block and the properties extension block of the study file.
//
// Colours are kept as the file's integers (0x00BBGGRR). The logo is kept as the opaque bytes of
// its bitmap file image and written back unchanged.
class TPropietats
{
public:
    // Where the study came from (FileOrigin).
    static constexpr std::uint8_t OriginStream = 2;
    static constexpr std::uint8_t OriginKvt15 = 3;
    static constexpr std::uint8_t OriginKvt10 = 4;
    static constexpr std::uint8_t OriginQuestionnaire = 14;

    // Byte counts of the fixed trailer of the main block.
    static constexpr int MainBlockReservedBytes = 23;

    // Loads the defaults from the settings store.
    TPropietats();

    // Sets every field that has a default from the settings store or a fixed default. Never
    // fails: a missing or unreadable setting gives the field's own default. Always true.
    bool LoadRegistryDefaults();

    // Clears VerifyShowStored, both record lists and RecordListText; nothing else.
    void Reset();

    // What an emptied study gets: Reset, then the defaults reloaded from the settings store.
    void Clear();

    // Whether the record lists follow the groups block in the study file: set when any of the
    // two lists or their text holds something, so that none of the three is lost on saving.
    bool RecordListsPresent() const;

    // The main properties block. Saving always succeeds. Loading reads field by field: on a
    // block that ends early it gives false and the fields read before the failure keep their
    // new values.
    bool SaveToStream(vexaldrin::ByteWriter &writer) const;
    bool LoadFromStream(vexaldrin::ByteReader &reader);

    // The properties extension block (the statistic labels, PriorPon, two copied options and
    // EstNom). A block that ends early leaves the remaining fields as they were; the result
    // tells whether the whole block was read.
    void SaveExtension(vexaldrin::ByteWriter &writer) const;
    bool LoadExtension(vexaldrin::ByteReader &reader);

    // Conversions of the settings shared with the old-format reader, which reads most of the
    // same values with some fallbacks of its own.
    // An integer setting; fallback when missing, empty or not an integer.
    static std::int32_t RegistryInteger(const QString &section, const QString &name,
                                        std::int32_t fallback);
    // A margin (the locale's decimal separator); fallback when missing or not a number.
    static float RegistryMargin(const QString &section, const QString &name, float fallback);

    // ---- Fields, in the order the program has always kept them ------------------------------
    std::uint8_t VerifyShowStored = 0;
    bool HasRecordLists = false;
    TIntegerList RecordListA;
    TIntegerList RecordListB;
    QString RecordListText;
    std::uint8_t SpareByte1 = 0;
    // First byte of the main block; a study whose block starts with a non-zero byte is locked.
    std::uint8_t LeadByte = 0;
    bool GuardarAuto = false;
    std::int32_t GuardarMin = 10;
    std::uint8_t FileOrigin = OriginStream;
    std::int32_t SpareInt1 = 1;
    std::uint8_t TipusGrav = 0;
    std::uint8_t TipusGravNDD = 0;
    std::uint8_t ExportTypeDefault = 0;
    QString IntGra;
    std::uint8_t DlgCodNoDef = 0;
    bool MosTamCapGrav = false;
    QChar DecimalChar = QLatin1Char(',');
    std::int32_t DecEst = 2;
    std::int32_t DecPer = 0;
    bool Weighted = false;
    std::int32_t WeightVariable = -1;
    bool AgrEsp = false;
    std::uint8_t CopiedOption1 = 1;
    std::uint8_t AliText = 0;
    bool EliColSenseInf = false;
    bool EliFilSenseInf = false;
    bool EliColSenseInfEsp = false;
    bool EliFilSenseInfEsp = false;
    bool EliNomVar = false;
    bool EliTexExt = false;
    bool EliFilTot = false;
    bool EliColTot = false;
    bool EliInfBas = false;
    bool EliTotsNoPon = false;
    std::uint8_t SpareByte2 = 1;
    bool BCNsForaBas = false;
    bool BCNcForaBas = false;
    bool BCGuioForaBas = false;
    bool BCNoDefForaBas = false;
    bool MosColNs = false;
    bool MosFilNs = false;
    bool MosColNc = false;
    bool MosFilNc = false;
    bool MosColFilt = false;
    bool MosFilFilt = false;
    bool MosColNoDef = false;
    bool MosFilNoDef = false;
    bool EstBasMit = false;
    bool EstBasDes = false;
    bool EstBasBas = false;
    bool EstNom = false;
    bool MulMitMen = false;
    bool MulBasMen = false;
    bool MulPerBR = false;
    bool VarNoCodFre = false;
    bool VarNoCodEst = false;
    bool VarNoCod = false;
    std::uint8_t SpareByte3 = 0;
    // Bitmap file image of the study's picture; empty when it has none.
    QByteArray Logo;
    std::int32_t ColsTrunc = 10;
    std::int32_t ColorFon = 0xFFFFFF;
    std::int32_t ColorSer1 = 0xC0C0C0;
    std::int32_t ColorSer2 = 0x00FFFF;
    std::int32_t ColorSer3 = 0x40FF00;
    std::int32_t ColorSer4 = 0x808000;
    std::int32_t ColorSer5 = 0x0000FF;
    std::int32_t ColorSer6 = 0xFFFF00;
    std::int32_t ColorSer7 = 0x8000FF;
    std::int32_t ColorSer8 = 0x0080FF;
    std::int32_t ColorSer9 = 0x800080;
    std::int32_t ColorSer10 = 0x000080;
    std::int32_t ColorSer11 = 0xFF0000;
    std::int32_t ColorSer12 = 0;
    std::uint8_t DesTaules = 1;
    QString FitxerDesTaules;
    QString PaperTam;
    std::int32_t PaperOr = 0;
    QString FontNom;
    std::int32_t FontTam = 7;
    std::int32_t SpareInt2 = 0;
    float MarSup = 2.54f;
    float MarInf = 2.54f;
    float MarEsq = 2.54f;
    float MarDre = 2.54f;
    QString CapTex;
    std::uint8_t CapAli = 0;
    QString PeuTex;
    std::uint8_t PeuAli = 2;
    std::int32_t PriPag = 1;
    QString SpareText1;
    std::uint8_t SpareByte4 = 0;
    std::int32_t SpareInt3 = 1;
    QString SpareText2;
    std::uint8_t SpareByte5 = 0;
    std::int32_t SpareInt4 = 1;
    std::uint8_t SpareByte6 = 0;
    std::uint8_t SpareByte7 = 0;
    std::int32_t ColorFondoCap = 0x1000009;
    std::int32_t ColorFondoDades = 0xFFFFFF;
    std::int32_t PerMinCol = 100;
    std::int32_t PerMinFil = 100;
    bool LinHor = false;
    bool LinVer = false;
    bool LinHorGrp = false;
    bool LinVerGrp = false;
    bool LinVerMarg = false;
    bool LinHorMarg = false;
    bool EliSimPercen = false;
    bool EliCelZero = false;
    std::uint8_t SpareByte8 = 7;
    std::uint8_t ExpOffice = 0;
    std::uint8_t SpareByte9 = 1;
    QString TextMedia;
    QString TextDesTip;
    QString TextCasos;
    QString TextCasosVal;
    bool PriorPon = false;
    std::uint8_t CopiedOption2 = 0;
    std::uint8_t CopiedOption3 = 0;
    QString TextMax;
    QString TextMin;
    QString TextSum;
    QString TextporSum;
    QString TextVar;
    QString TextCoefVar;
    QString TextConfMed;
    QString TextCofcorr;
    QString TextStu;
    QString TextRat;
};
