// The study's file operations: opening, saving, the older files and the interchange formats,
// each handed to its reader or writer in model/format/; the study keeps its own state (the
// change notices, the reason of a failed read, emptying after one).

#include "model/study/Estudi.h"
#include "model/study/EstudiNotices.h"

#include "model/format/EstudiFile.h"
#include "model/format/EstudiImport.h"
#include "model/format/EstudiOldFile.h"
#include "model/study/Propietats.h"

#include <optional>

// ---- the study file -------------------------------------------------------------------------

bool TEstudi::Open(const QString &fileName, bool withData, bool showProgress)
{
    const TResetNotice reset(*this);
    m_readError.reset();
    if (TStreamFileReader::CanRead(TStudyFileReader::FirstBytes(fileName)))
        return LoadFromFile(fileName, withData, showProgress);
    // Every other file goes to the reader of the older formats, which reads all of it and tells
    // why it refused a file of no format it knows.
    Clear();
    return LoadFromOldFile(fileName, showProgress);
}

void TEstudi::ClearAfterFailedLoad()
{
    Clear();
    SetSelection(QString(), QString());
    m_modified = false;
}

bool TEstudi::LoadFromFile(const QString &fileName, bool withData, bool showProgress)
{
    const TResetNotice reset(*this);
    // The file is read into a study of its own and takes this one's place only when it was
    // read whole, so that nothing half read is ever seen here.
    EStudyFileError reason{QString()};
    std::unique_ptr<TEstudi> read = ReadStudyFile(fileName, withData, showProgress, reason);
    if (!read) {
        ClearAfterFailedLoad();
        m_readError = reason;
        return false;
    }
    ReplaceWith(*read);
    m_readError.reset();
    return true;
}

std::unique_ptr<TEstudi> TEstudi::ReadStudyFile(const QString &fileName, bool withData,
                                                bool showProgress, EStudyFileError &reason)
{
    TStreamFileReader reader;
    std::unique_ptr<TEstudi> study = reader.Read(fileName, withData, showProgress);
    if (!study)
        reason = *reader.Error();
    return study;
}

bool TEstudi::SaveToFile(const QString &fileName, bool withData)
{
    TStreamFileWriter writer;
    const bool saved = writer.Write(*this, fileName, withData);
    m_saveDeclined = writer.Declined();
    return saved;
}

// ---- the older study files ------------------------------------------------------------------

bool TEstudi::LoadFromOldFile(const QString &fileName, bool showProgress)
{
    const TResetNotice reset(*this);
    TOldFileReader reader;
    if (reader.ReadInto(*this, fileName, showProgress))
        return true;
    ClearAfterFailedLoad();
    const EStudyFileError *reason = reader.Error();
    m_readError = reason ? std::make_optional(*reason) : std::nullopt;
    return false;
}

bool TEstudi::SaveToOldFile(const QString &fileName, bool version15)
{
    return TOldFileWriter(version15).Write(*this, fileName);
}

bool TEstudi::LoadRegistryDefaults()
{
    m_calculationGroupFlag1 = false;
    m_calculationGroupFlag2 = false;
    m_filterText.clear();
    m_filterName.clear();
    m_modified = false;
    m_currentRecord = 0;
    m_selectedCount = 0;

    // The settings an older file never set are left as they are; the rest are read as for a
    // new study, with fallbacks of their own for a few.
    TPropietats &p = *m_properties;
    const TPropietats kept = p;
    p.LoadRegistryDefaults();
    p.FileOrigin = kept.FileOrigin;
    p.MosTamCapGrav = kept.MosTamCapGrav;
    p.ExpOffice = kept.ExpOffice;
    p.TipusGrav = kept.TipusGrav;
    p.TipusGravNDD = kept.TipusGravNDD;
    p.ExportTypeDefault = kept.TipusGravNDD;
    p.AgrEsp = kept.AgrEsp;
    p.EstNom = kept.EstNom;
    p.PriorPon = kept.PriorPon;
    p.LinHorMarg = kept.LinHorMarg;
    p.LinVerMarg = kept.LinVerMarg;
    p.TextMedia = kept.TextMedia;
    p.TextDesTip = kept.TextDesTip;
    p.TextCasos = kept.TextCasos;
    p.TextCasosVal = kept.TextCasosVal;
    p.TextMax = kept.TextMax;
    p.TextMin = kept.TextMin;
    p.TextSum = kept.TextSum;
    p.TextporSum = kept.TextporSum;
    p.TextVar = kept.TextVar;
    p.TextCoefVar = kept.TextCoefVar;
    p.TextConfMed = kept.TextConfMed;
    p.TextCofcorr = kept.TextCofcorr;
    p.TextStu = kept.TextStu;
    p.TextRat = kept.TextRat;
    const QString generals = QStringLiteral("Generals");
    const QString display = QStringLiteral("Visualitzacio");
    p.DecEst = TPropietats::RegistryInteger(generals, QStringLiteral("DecEst"), -1);
    p.DecPer = TPropietats::RegistryInteger(generals, QStringLiteral("DecPer"), -1);
    p.ColorFondoCap = TPropietats::RegistryInteger(display, QStringLiteral("ColorFondoCap"), 0);
    p.ColorFondoDades = TPropietats::RegistryInteger(display, QStringLiteral("ColorFondoDades"), 0);
    p.PerMinCol = TPropietats::RegistryInteger(display, QStringLiteral("PerMinCol"), 0);
    p.PerMinFil = TPropietats::RegistryInteger(display, QStringLiteral("PerMinFil"), 0);
    return true;
}

// ---- interchange ----------------------------------------------------------------------------

bool TEstudi::ImportQuestionnaire(std::uint8_t format, const QString &fileName)
{
    TQuestionnaireTextImport import;
    if (!import.Read(format, fileName))
        return false;
    const TResetNotice reset(*this);
    if (!Clear())
        return false;
    import.Build(*this);
    return true;
}

bool TEstudi::ImportXML(const QString &fileName)
{
    TXmlImport import;
    if (!import.Read(fileName))
        return false;
    const TResetNotice reset(*this);
    if (!Clear())
        return false;
    import.Build(*this);
    return true;
}

bool TEstudi::ExportText(std::uint8_t format, const QString &fileName)
{
    return ExportTabSeparatedText(*this, format, fileName);
}

bool TEstudi::ImportText(const QString &fileName, std::uint8_t format)
{
    return ImportTabSeparatedText(*this, fileName, format);
}
