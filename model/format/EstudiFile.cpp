// The study's own file format, "KVT4.0": the frame of blocks around the properties, the variable
// records, the groups and the extension blocks, and opening a study file of any format.

#include "model/study/Estudi.h"
#include "model/study/EstudiNotices.h"

#include "expr/AnaLex.h"
#include "model/support/BarPro.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/GruposVar.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/study/Propietats.h"
#include "model/support/Registry.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/kinds/VariableVirtual.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QByteArray StreamMagic = QByteArrayLiteral("KVT4.0");
const QByteArray StreamMagicAlias = QByteArrayLiteral("VZK4.0");
constexpr int MagicSize = 6;
constexpr int VariablesPerProgressStep = 5;
// Kind byte, name length and values-text length of a variable header.
constexpr int MinHeaderBytes = 9;

// The stages of a save, in order; each names what was being written when a save failed.
enum SaveStage
{
    StageProperties,
    StageVariableList,
    StageBases,
    StageVariables,
    StageGroups,
    StageRecordLists,
    StageNewProperties,
    StageDone
};

// The reason given for a file that is not a sound "KVT4.0" file.
QString DamagedFileMessage(const QString &what)
{
    return QStringLiteral("The study file is damaged: ") + what + QLatin1Char('.');
}

QString CannotOpenMessage(const QString &why)
{
    return QStringLiteral("The study file cannot be opened: ") + why + QLatin1Char('.');
}

// A file that cannot be opened or read; the user is told when it is for want of permission.
EStudyFileError CannotOpenError(const QString &fileName, const QString &why)
{
    const QFileInfo info(fileName);
    const bool denied = info.exists() && !info.isReadable();
    return EStudyFileError(CannotOpenMessage(why), -1,
                           denied ? EStudyFileError::Kind::NoPermission
                                  : EStudyFileError::Kind::CannotOpen);
}

QString NotAStudyFileMessage()
{
    return QStringLiteral("The file is not a study file of this program (\"KVT4.0\", \"KVT1.5\", "
                          "\"KVT1.0\") or it is damaged.");
}

EStudyFileError NotAStudyFileError()
{
    return EStudyFileError(NotAStudyFileMessage(), 0, EStudyFileError::Kind::UnknownFormat);
}

// A fault found where the reader stands: the file ends too soon when the reader wanted bytes
// past its end, else it is damaged there.
EStudyFileError FaultAt(const ByteReader &reader, const QString &what)
{
    return EStudyFileError(DamagedFileMessage(what), reader.position(),
                           reader.ranOut() ? EStudyFileError::Kind::Cut
                                           : EStudyFileError::Kind::Damaged);
}

// Stops the reader on a file that is not a sound "KVT4.0" file: the load fails with the part
// being read and where.
void Require(const ByteReader &reader, bool condition, const char *what)
{
    if (!condition)
        throw FaultAt(reader, QString::fromLatin1(what));
}

// The extension of a file name, its dot included: from the last '.' after the last folder
// separator; "" when there is none.
QString FileExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? fileName.mid(dot) : QString();
}

// The folder part of a file name with its trailing separator; "" when there is none.
QString FileFolder(const QString &fileName)
{
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

// The file name without its folder, cut before the first occurrence of its extension, in
// capitals.
QString StudyNameOf(const QString &fileName)
{
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const QString extension = FileExtension(name);
    if (!extension.isEmpty())
        name.truncate(name.indexOf(extension));
    return vexaldrin::UpperAsciiLetters(name);
}

// Value kinds that can weight a table: numeric, record order, random number, expression.
bool CanWeight(const TVariable *variable)
{
    if (!variable)
        return false;
    switch (variable->GetValueKind() % 128) {
    case VarKind::NumMet:
    case VarKind::NumOrd:
    case VarKind::Orden:
    case VarKind::Aleatoria:
    case VarKind::ExpAri: return true;
    default: return false;
    }
}

// A weighting variable that no longer exists or cannot weight leaves the study unweighted.
void CheckWeightVariable(TEstudi &study)
{
    TPropietats &properties = study.Properties();
    if (properties.WeightVariable != -1 &&
        !CanWeight(study.VariableAt(properties.WeightVariable))) {
        properties.WeightVariable = -1;
        properties.Weighted = false;
    }
}

void WriteIntegerList(ByteWriter &writer, const TIntegerList &list)
{
    writer.writeInt32(list.Count());
    for (const std::int32_t value : list)
        writer.writeInt32(value);
}

void ReadIntegerList(ByteReader &reader, TIntegerList &list)
{
    std::int32_t count = 0;
    Require(reader, reader.readInt32(count) && reader.CanHold(count, 4), "record list: count");
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t value = 0;
        reader.readInt32(value);
        list.Add(value);
    }
    Require(reader, reader.ok(), "record list: values");
}

// One extension block: int32 size, then the bytes its owner wrote.
template <class Fill> void WriteBlock(ByteWriter &writer, Fill fill)
{
    ByteWriter block;
    fill(block);
    if (block.size() > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("extension block too large");
    writer.writeInt32(static_cast<std::int32_t>(block.size()));
    writer.writeBytes(block.data());
}

// Reads one extension block; its bytes are empty for a block of size 0.
QByteArray ReadBlock(ByteReader &reader)
{
    std::int32_t size = 0;
    QByteArray bytes;
    Require(reader, reader.readInt32(size) && reader.readBytes(size, bytes), "extension block");
    return bytes;
}

// Compiles the rules, condition codes and bases read with the variable records, now that every
// variable is in place; those that do not compile here stay as stored.
void CompileReadConditions(TEstudi &study)
{
    for (int i = 0; i < study.Bases().Count(); ++i)
        if (TBase *base = study.Bases().GetItem(i))
            base->CompileKept();
    for (int v = 0; v < study.VariableCount(); ++v) {
        TVariable *variable = study.VariableAt(v);
        if (auto *stored = dynamic_cast<TVariableFisica *>(variable)) {
            for (TSaltoList *rules : {stored->Jumps(), stored->Filters()})
                for (int i = 0; rules && i < rules->Count(); ++i)
                    if (TSalto *rule = rules->GetItem(i))
                        rule->CompileKept();
            for (int i = 0; stored->Controls() && i < stored->Controls()->Count(); ++i)
                if (TControl *control = stored->Controls()->GetItem(i))
                    control->CompileKept();
        }
        if (TCodigoList *codes = variable->Codes())
            for (int i = 0; i < codes->Count(); ++i)
                if (auto *condition = dynamic_cast<TCodigoVir *>(codes->GetItem(i)))
                    condition->CompileKept();
    }
}

QString StageText(int stage, const QString &variableName)
{
    switch (stage) {
    case StageProperties: return LoadMessageText(MessageId::SaveStageProperties);
    case StageVariableList: return LoadMessageText(MessageId::SaveStageVariableList);
    case StageBases: return LoadMessageText(MessageId::SaveStageBases);
    case StageVariables:
        return LoadMessageText(MessageId::SaveStageVariable) + QLatin1Char(' ') + variableName;
    case StageGroups: return LoadMessageText(MessageId::SaveStageGroups);
    case StageRecordLists: return LoadMessageText(MessageId::SaveStageRecordLists);
    case StageNewProperties: return LoadMessageText(MessageId::SaveStageNewProperties);
    default: return LoadMessageText(MessageId::SaveStageFile);
    }
}

// The stage that failed, and the file on a line of its own.
void ShowSaveError(const QString &stage, const QString &fileName)
{
    ShowErrorBox(LoadMessageText(MessageId::SaveError) + QLatin1Char(' ') + stage +
                     QLatin1Char('\n') + QDir::toNativeSeparators(fileName),
                 LoadMessageText(MessageId::SaveCaption));
}

} // namespace

// ---- opening --------------------------------------------------------------------------------

bool TEstudi::Open(const QString &fileName, bool withData, bool showProgress)
{
    const TResetNotice reset(*this);
    m_readError.reset();
    QByteArray magic;
    QFile file(fileName);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened)
        magic = file.read(MagicSize);
    const QString openError = file.errorString();
    file.close();
    if (magic == StreamMagic || magic == StreamMagicAlias)
        return LoadFromFile(fileName, withData, showProgress);
    // Every other file goes to the reader of the older formats, which reads all of it.
    Clear();
    if (LoadFromOldFile(fileName, showProgress))
        return true;
    if (!opened)
        m_readError = CannotOpenError(fileName, openError);
    else if (!m_readError)
        m_readError = NotAStudyFileError();
    return false;
}

void TEstudi::ClearAfterFailedLoad()
{
    Clear();
    SetSelection(QString(), QString());
    m_modified = false;
}

// ---- reading --------------------------------------------------------------------------------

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
    auto study = std::make_unique<TEstudi>();
    const TCurrentStudyScope current(study.get());
    if (!study->ReadFileInPlace(fileName, withData, showProgress)) {
        reason = study->m_readError.value_or(EStudyFileError(DamagedFileMessage(QString())));
        return nullptr;
    }
    return study;
}

bool TEstudi::ReadFileInPlace(const QString &fileName, bool withData, bool showProgress)
{
    Clear();
    m_readError.reset();
    bool loaded = false;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            m_readError = CannotOpenError(fileName, file.errorString());
        } else {
            // A file on disk is read through a window of its bytes, so that opening a study
            // does not hold a second copy of its values; anything else is read whole.
            const bool sequential = file.isSequential();
            QByteArray bytes = sequential ? file.readAll() : QByteArray();
            if (file.error() != QFileDevice::NoError) {
                m_readError = CannotOpenError(fileName, file.errorString());
            } else {
                ByteReader reader =
                    sequential ? ByteReader(std::move(bytes)) : ByteReader(&file, file.size());
                const TCurrentStudyScope current(this);
                try {
                    ReadStreamFile(reader, fileName, withData, showProgress);
                } catch (const EStudyFileError &) {
                    throw;
                } catch (const std::bad_alloc &) {
                    throw;
                } catch (const std::exception &error) {
                    // The readers of a variable's parts stop on damage with what they read.
                    throw FaultAt(reader, QString::fromLocal8Bit(error.what()));
                }
                loaded = true;
            }
        }
    } catch (const EStudyFileError &error) {
        m_readError = error;
    } catch (const std::bad_alloc &) {
        m_readError =
            EStudyFileError(QStringLiteral("There is not enough memory to read the study file."),
                            -1, EStudyFileError::Kind::OutOfMemory);
    } catch (const std::exception &error) {
        m_readError = EStudyFileError(DamagedFileMessage(QString::fromLocal8Bit(error.what())));
    }
    if (!loaded)
        return false;

    // The global compiler follows the current study by itself.
    SetSelection(QString(), QString());

    const QString localeDecimal = TMisc::GetDecimalSeparator();
    if (!localeDecimal.isEmpty() && m_properties->DecimalChar != localeDecimal.at(0)) {
        m_properties->DecimalChar = localeDecimal.at(0);
        RewriteDecimalSeparators();
    }

    CheckWeightVariable(*this);
    m_properties->Weighted = m_properties->WeightVariable >= 0;
    m_modified = false;
    for (int i = 0; i < VariableCount(); ++i) {
        TVariable *variable = VariableAt(i);
        if (variable->RecordingField == 0 && variable->GetValueKind() % 128 != VarKind::Multiple)
            variable->RecordingField = ComputeEntrySize(i);
    }
    m_studyName = StudyNameOf(fileName);
    return true;
}

void TEstudi::RewriteDecimalSeparators()
{
    // A condition kept as read because it does not compile here is left exactly as stored.
    for (int i = 0; i < m_bases->Count(); ++i) {
        TBase *base = m_bases->GetItem(i);
        if (!base || base->IsUnrunnable())
            continue;
        QString expression = base->GetText();
        if (NormalizeDecimalSeparator(expression))
            base->SetTextUncompiled(expression);
    }
    for (int v = 0; v < VariableCount(); ++v) {
        auto *stored = dynamic_cast<TVariableFisica *>(VariableAt(v));
        if (!stored)
            continue;
        for (int i = 0; i < stored->Filters()->Count(); ++i) {
            const TSalto *rule = stored->Filters()->GetItem(i);
            if (!rule || rule->IsUnrunnable())
                continue;
            QString target = rule->Target();
            QString condition = rule->Condition();
            const bool changedTarget = NormalizeDecimalSeparator(target);
            if (NormalizeDecimalSeparator(condition) || changedTarget)
                SetFilter(v, i, false, rule->Message(), condition, target);
        }
        for (int i = 0; i < stored->Jumps()->Count(); ++i) {
            const TSalto *rule = stored->Jumps()->GetItem(i);
            if (!rule || rule->IsUnrunnable())
                continue;
            QString target = rule->Target();
            QString condition = rule->Condition();
            const bool changedTarget = NormalizeDecimalSeparator(target);
            if (NormalizeDecimalSeparator(condition) || changedTarget)
                SetJump(v, i, false, rule->Message(), condition, target);
        }
        for (int i = 0; i < stored->Controls()->Count(); ++i) {
            const TControl *rule = stored->Controls()->GetItem(i);
            if (!rule || rule->IsUnrunnable())
                continue;
            QString condition = rule->Condition();
            if (NormalizeDecimalSeparator(condition))
                SetControl(v, i, rule->Message(), rule->IsWarning != 0, false, condition);
        }
    }
}

void TEstudi::ReadStreamFile(ByteReader &reader, const QString &fileName, bool withData,
                             bool showProgress)
{
    QByteArray magic;
    if (!reader.readBytes(MagicSize, magic) || magic != StreamMagic)
        throw NotAStudyFileError();

    m_filePath = fileName;
    m_properties->FileOrigin = TPropietats::OriginStream;
    m_calculationGroupFlag1 = false;
    m_calculationGroupFlag2 = false;
    m_properties->WeightVariable = -1;
    m_properties->Weighted = false;
    m_filterText.clear();
    m_filterName.clear();

    std::int32_t storedRecordCount = 0;
    Require(reader, reader.readString(m_description) && reader.readInt32(storedRecordCount),
            "description");
    Require(reader, m_properties->LoadFromStream(reader), "properties");
    std::int32_t count = 0;
    Require(reader, reader.readInt32(count) && reader.CanHold(count, MinHeaderBytes),
            "variable count");

    std::optional<TBarProGuard> progress;
    if (showProgress)
        progress.emplace(LoadMessageText(MessageId::LoadingStudy),
                         count / VariablesPerProgressStep);

    const QString weightName = QStringLiteral("PONDERACIÓN");
    bool hasLinkedKinds = false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        QString name;
        QString values;
        reader.readUInt8(kind);
        reader.readString(name);
        reader.readString(values);
        Require(reader, reader.ok(), "variable header");
        const int index = CreateVariable(name, kind, false);
        Require(reader, index == i, "variable kind");
        VariableAt(index)->SetValuesText(values);
        if (name == weightName &&
            (kind == VarKind::NumMet || kind == VarKind::NumOrd || kind == VarKind::ExpAri)) {
            m_properties->WeightVariable = index;
            m_properties->Weighted = true;
        }
        if (kind == VarKind::Sinonimo || kind == VarKind::ExpAri || kind == VarKind::Virtual)
            hasLinkedKinds = true;
    }

    // Conditions are compiled once every synonym names its target (CompileReadConditions).
    std::optional<TDeferredConditionCompilation> deferred(std::in_place);
    m_bases->LoadFromStream(reader);

    for (std::int32_t i = 0; i < count; ++i) {
        VariableAt(i)->LoadFromStream(reader, withData);
        Require(reader, reader.ok(), "variable record");
        if (progress && i % VariablesPerProgressStep == 0)
            TformBarPro::StepIt();
    }

    if (hasLinkedKinds) {
        for (std::int32_t i = 0; i < count; ++i) {
            TVariable *variable = VariableAt(i);
            if (auto *synonym = dynamic_cast<TVariableSinonimo *>(variable))
                synonym->SetTarget(GetVariable(synonym->TargetIndex));
            else if (variable)
                variable->SetStudy(this);
        }
    }
    deferred.reset();
    CompileReadConditions(*this);

    Require(reader, m_groups->LoadFromStream(reader), "groups");
    m_groups->SetVariableCount(count);

    if (m_properties->HasRecordLists) {
        ReadIntegerList(reader, m_properties->RecordListA);
        ReadIntegerList(reader, m_properties->RecordListB);
        std::int32_t length = 0;
        Require(reader, reader.readInt32(length), "record list text");
        if (length > 0) {
            QByteArray text;
            Require(reader, reader.readBytes(length, text), "record list text");
            m_properties->RecordListText = vexaldrin::FromCp1252(text);
        }
    }

    progress.reset();

    // Files written before the extension blocks existed end here.
    if (reader.atEnd())
        return;
    const QByteArray propertiesBlock = ReadBlock(reader);
    if (!propertiesBlock.isEmpty()) {
        ByteReader block(propertiesBlock);
        m_properties->LoadExtension(block);
    }
    const QByteArray basesBlock = ReadBlock(reader);
    if (!basesBlock.isEmpty()) {
        ByteReader block(basesBlock);
        m_bases->LoadExtensions(block);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const QByteArray variableBlock = ReadBlock(reader);
        if (!variableBlock.isEmpty()) {
            ByteReader block(variableBlock);
            VariableAt(i)->LoadExtension(block);
        }
    }
    const QByteArray groupsBlock = ReadBlock(reader);
    if (!groupsBlock.isEmpty()) {
        ByteReader block(groupsBlock);
        m_groups->LoadExtension(block);
    }

    if (reader.atEnd())
        return;
    const QByteArray extraBasesBlock = ReadBlock(reader);
    if (!extraBasesBlock.isEmpty()) {
        ByteReader block(extraBasesBlock);
        m_extraBases->LoadFromStream(block);
        m_extraBases->LoadExtensions(block);
    }

    if (reader.atEnd())
        return;
    const QByteArray tableOptionsBlock = ReadBlock(reader);
    if (!tableOptionsBlock.isEmpty()) {
        ByteReader block(tableOptionsBlock);
        for (std::int32_t i = 0; i < count; ++i)
            VariableAt(i)->LoadTableOptions(block);
    }
}

// ---- writing --------------------------------------------------------------------------------

bool TEstudi::SaveToFile(const QString &fileName, bool withData)
{
    m_saveDeclined = false;
    QString name = fileName;
    if (FileExtension(name).isEmpty())
        name += QStringLiteral(".kvt");

    QString folder = FileFolder(name);
    if (folder.isEmpty())
        folder = ReadRegistryString(QStringLiteral("Internes"), QStringLiteral("UltimDir"));
    if (folder.isEmpty())
        folder = QDir::currentPath();
    QDir().mkpath(folder);

    if (vexaldrin::UpperAsciiLetters(FileExtension(name)) == QLatin1String(".TAB") &&
        AskYesNo(LoadMessageText(MessageId::TableLibraryExtension) + QLatin1Char('\r') +
                     LoadMessageText(MessageId::ContinueQuestion),
                 LoadMessageText(MessageId::WarningCaption)) != vexaldrin::IdYes) {
        m_saveDeclined = true;
        return false;
    }

    // The new file is written beside the old one and takes its place only when complete.
    vexaldrin::SavingFile file(name);
    if (!file.open()) {
        if (file.failure() == vexaldrin::SavingFile::Failure::ReadOnly)
            ShowReadOnlyFileBox(name, LoadMessageText(MessageId::SaveCaption));
        else
            ShowSaveError(StageText(StageProperties, QString()), name);
        return false;
    }

    int stage = StageProperties;
    QString stageVariable;
    // The file is written as it is produced; a write that fails stops the save at once.
    struct TWriteFailed
    {
    };
    ByteWriter writer([&file](const char *bytes, std::int64_t size) {
        if (file.write(bytes, size) != size)
            throw TWriteFailed();
        return true;
    });
    try {
        const TCurrentStudyScope current(this);
        WriteStreamFile(writer, withData, stage, stageVariable);
        writer.flush();
    } catch (const TWriteFailed &) {
        file.cancelWriting();
        ShowSaveError(StageText(stage, stageVariable), name);
        return false;
    } catch (const std::exception &) {
        // Memory exhausted while the file was being built.
        file.cancelWriting();
        ShowSaveError(StageText(stage, stageVariable), name);
        return false;
    }

    if (!file.commit()) {
        ShowSaveError(StageText(StageDone, QString()), name);
        return false;
    }

    m_modified = false;
    m_filePath = name;
    m_properties->FileOrigin = TPropietats::OriginStream;
    return true;
}

void TEstudi::WriteStreamFile(ByteWriter &writer, bool withData, int &stage, QString &stageVariable)
{
    const int count = VariableCount();

    writer.writeBytes(StreamMagic);
    writer.writeString(m_description);
    writer.writeInt32(RecordCount());
    CheckWeightVariable(*this);
    m_properties->SaveToStream(writer);
    writer.flush();
    stage = StageVariableList;

    TBarProGuard progress(LoadMessageText(MessageId::SavingStudy),
                          count / VariablesPerProgressStep);
    writer.writeInt32(count);
    for (int i = 0; i < count; ++i) {
        const TVariable *variable = VariableAt(i);
        writer.writeUInt8(variable->GetKind());
        writer.writeString(variable->GetName());
        writer.writeString(variable->GetValuesText());
    }
    writer.flush();
    stage = StageBases;

    m_bases->SaveToStream(writer);
    writer.flush();
    stage = StageVariables;

    for (int i = 0; i < count; ++i) {
        TVariable *variable = VariableAt(i);
        stageVariable = variable->GetName();
        variable->SaveToStream(writer, withData);
        if (i % VariablesPerProgressStep == 0)
            TformBarPro::StepIt();
    }
    writer.flush();
    stage = StageGroups;

    m_groups->SaveToStream(writer);
    writer.flush();
    stage = StageRecordLists;

    // The properties block announces the lists whenever any of the three holds something.
    if (m_properties->RecordListsPresent()) {
        WriteIntegerList(writer, m_properties->RecordListA);
        WriteIntegerList(writer, m_properties->RecordListB);
        writer.writeString(m_properties->RecordListText);
    }
    writer.flush();
    stage = StageNewProperties;

    WriteBlock(writer, [this](ByteWriter &block) { m_properties->SaveExtension(block); });
    WriteBlock(writer, [this](ByteWriter &block) { m_bases->SaveExtensions(block); });
    for (int i = 0; i < count; ++i)
        WriteBlock(writer, [this, i](ByteWriter &block) { VariableAt(i)->SaveExtension(block); });
    WriteBlock(writer, [this](ByteWriter &block) { m_groups->SaveExtension(block); });
    WriteBlock(writer, [this](ByteWriter &block) {
        m_extraBases->SaveToStream(block);
        m_extraBases->SaveExtensions(block);
    });
    WriteBlock(writer, [this, count](ByteWriter &block) {
        for (int i = 0; i < count; ++i)
            VariableAt(i)->SaveTableOptions(block);
    });
    writer.flush();
    stage = StageDone;
}

// ---- decimal character ----------------------------------------------------------------------

bool TEstudi::NormalizeDecimalSeparator(QString &text) const
{
    if (text.size() < 2)
        return false;
    const QChar decimal = m_properties->DecimalChar;
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(text);
    QString result = text;
    bool replaced = false;
    // Every call reads at least one character, so the text's length bounds the loop.
    for (int guard = 0; guard <= text.size(); ++guard) {
        const int errorsBefore = lexer.ErrorCount();
        lexer.NextToken();
        const std::uint8_t token = lexer.Token();
        if (token == tkEnd && lexer.Position() > lexer.Length())
            break;
        // Only a number the lexer read as one; dates between quotes stay as typed.
        if ((token != tkNumber && token != tkRange) || lexer.ErrorCount() != errorsBefore)
            continue;
        const int start = std::max(0, lexer.TokenStart());
        const int end = std::min<int>(lexer.TokenEnd(), int(text.size()));
        if (QStringView(text).mid(start, end - start).contains(QLatin1Char('"')))
            continue;
        for (int i = start; i < end; ++i) {
            const QChar c = text.at(i);
            if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && c != decimal) {
                result[i] = decimal;
                replaced = true;
            }
        }
    }
    if (replaced)
        text = result;
    return replaced;
}
