// The study's own file format, "KVT4.0": the frame of blocks around the properties, the variable
// records, the groups and the extension blocks, read into a new study and written from one.

#include "model/format/EstudiFile.h"

#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/kinds/VariableVirtual.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/rules/Salto.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/GruposVar.h"
#include "model/study/Propietats.h"
#include "model/support/BarPro.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/support/Registry.h"
#include "platform/BackgroundChunkWriter.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <functional>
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

// Writes the numbers of the stored conditions of rules and bases again with the study's
// decimal character, without compiling them.
void RewriteDecimalSeparators(TEstudi &study)
{
    // A condition kept as read because it does not compile here is left exactly as stored.
    TBaseList &bases = study.Bases();
    for (int i = 0; i < bases.Count(); ++i) {
        TBase *base = bases.GetItem(i);
        if (!base || base->IsUnrunnable())
            continue;
        QString expression = base->GetText();
        if (study.NormalizeDecimalSeparator(expression))
            base->SetTextUncompiled(expression);
    }
    for (int v = 0; v < study.VariableCount(); ++v) {
        auto *stored = dynamic_cast<TVariableFisica *>(study.VariableAt(v));
        if (!stored)
            continue;
        for (int i = 0; i < stored->Filters()->Count(); ++i) {
            const TSalto *rule = stored->Filters()->GetItem(i);
            if (!rule || rule->IsUnrunnable())
                continue;
            QString target = rule->Target();
            QString condition = rule->Condition();
            const bool changedTarget = study.NormalizeDecimalSeparator(target);
            if (study.NormalizeDecimalSeparator(condition) || changedTarget)
                study.SetFilter(v, i, false, rule->Message(), condition, target);
        }
        for (int i = 0; i < stored->Jumps()->Count(); ++i) {
            const TSalto *rule = stored->Jumps()->GetItem(i);
            if (!rule || rule->IsUnrunnable())
                continue;
            QString target = rule->Target();
            QString condition = rule->Condition();
            const bool changedTarget = study.NormalizeDecimalSeparator(target);
            if (study.NormalizeDecimalSeparator(condition) || changedTarget)
                study.SetJump(v, i, false, rule->Message(), condition, target);
        }
        for (int i = 0; i < stored->Controls()->Count(); ++i) {
            const TControl *rule = stored->Controls()->GetItem(i);
            if (!rule || rule->IsUnrunnable())
                continue;
            QString condition = rule->Condition();
            if (study.NormalizeDecimalSeparator(condition))
                study.SetControl(v, i, rule->Message(), rule->IsWarning != 0, false, condition);
        }
    }
}

// The blocks of a "KVT4.0" file into an emptied study; throws on a damaged file.
void ReadBlocks(TEstudi &study, ByteReader &reader, const QString &fileName, bool withData,
                bool showProgress)
{
    QByteArray magic;
    if (!reader.readBytes(MagicSize, magic) || magic != StreamMagic)
        throw NotAStudyFileError();

    TPropietats &properties = study.Properties();
    study.SetFilePath(fileName);
    properties.FileOrigin = TPropietats::OriginStream;
    properties.WeightVariable = -1;
    properties.Weighted = false;

    QString description;
    std::int32_t storedRecordCount = 0;
    Require(reader, reader.readString(description) && reader.readInt32(storedRecordCount),
            "description");
    study.SetDescription(description);
    Require(reader, properties.LoadFromStream(reader), "properties");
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
        const int index = study.CreateVariable(name, kind, false);
        Require(reader, index == i, "variable kind");
        study.VariableAt(index)->SetValuesText(values);
        if (name == weightName &&
            (kind == VarKind::NumMet || kind == VarKind::NumOrd || kind == VarKind::ExpAri)) {
            properties.WeightVariable = index;
            properties.Weighted = true;
        }
        if (kind == VarKind::Sinonimo || kind == VarKind::ExpAri || kind == VarKind::Virtual)
            hasLinkedKinds = true;
    }

    // Conditions are compiled once every synonym names its target (CompileReadConditions).
    std::optional<TDeferredConditionCompilation> deferred(std::in_place);
    study.Bases().LoadFromStream(reader);

    for (std::int32_t i = 0; i < count; ++i) {
        study.VariableAt(i)->LoadFromStream(reader, withData);
        Require(reader, reader.ok(), "variable record");
        if (progress && i % VariablesPerProgressStep == 0)
            TformBarPro::StepIt();
    }

    if (hasLinkedKinds) {
        for (std::int32_t i = 0; i < count; ++i) {
            TVariable *variable = study.VariableAt(i);
            if (auto *synonym = dynamic_cast<TVariableSinonimo *>(variable))
                synonym->SetTarget(study.GetVariable(synonym->TargetIndex));
            else if (variable)
                variable->SetStudy(&study);
        }
    }
    deferred.reset();
    CompileReadConditions(study);

    TGruposVar &groups = study.Groups();
    Require(reader, groups.LoadFromStream(reader), "groups");
    groups.SetVariableCount(count);

    if (properties.HasRecordLists) {
        ReadIntegerList(reader, properties.RecordListA);
        ReadIntegerList(reader, properties.RecordListB);
        std::int32_t length = 0;
        Require(reader, reader.readInt32(length), "record list text");
        if (length > 0) {
            QByteArray text;
            Require(reader, reader.readBytes(length, text), "record list text");
            properties.RecordListText = vexaldrin::FromCp1252(text);
        }
    }

    progress.reset();

    // Files written before the extension blocks existed end here.
    if (reader.atEnd())
        return;
    const QByteArray propertiesBlock = ReadBlock(reader);
    if (!propertiesBlock.isEmpty()) {
        ByteReader block(propertiesBlock);
        properties.LoadExtension(block);
    }
    const QByteArray basesBlock = ReadBlock(reader);
    if (!basesBlock.isEmpty()) {
        ByteReader block(basesBlock);
        study.Bases().LoadExtensions(block);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const QByteArray variableBlock = ReadBlock(reader);
        if (!variableBlock.isEmpty()) {
            ByteReader block(variableBlock);
            study.VariableAt(i)->LoadExtension(block);
        }
    }
    const QByteArray groupsBlock = ReadBlock(reader);
    if (!groupsBlock.isEmpty()) {
        ByteReader block(groupsBlock);
        groups.LoadExtension(block);
    }

    if (reader.atEnd())
        return;
    const QByteArray extraBasesBlock = ReadBlock(reader);
    if (!extraBasesBlock.isEmpty()) {
        ByteReader block(extraBasesBlock);
        study.ExtraBases().LoadFromStream(block);
        study.ExtraBases().LoadExtensions(block);
    }

    if (reader.atEnd())
        return;
    const QByteArray tableOptionsBlock = ReadBlock(reader);
    if (!tableOptionsBlock.isEmpty()) {
        ByteReader block(tableOptionsBlock);
        for (std::int32_t i = 0; i < count; ++i)
            study.VariableAt(i)->LoadTableOptions(block);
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

// The blocks of a "KVT4.0" file; stage and stageVariable tell how far the writer got.
// stageWritten runs once the bytes of a stage are handed on, before the next stage begins: it
// throws when they could not be written.
void WriteBlocks(TEstudi &study, ByteWriter &writer, bool withData, int &stage,
                 QString &stageVariable, const std::function<void()> &stageWritten)
{
    const auto endStage = [&](int next) {
        writer.flush();
        stageWritten();
        stage = next;
    };
    const int count = study.VariableCount();
    TPropietats &properties = study.Properties();

    writer.writeBytes(StreamMagic);
    writer.writeString(study.Description());
    writer.writeInt32(study.RecordCount());
    CheckWeightVariable(study);
    properties.SaveToStream(writer);
    endStage(StageVariableList);

    TBarProGuard progress(LoadMessageText(MessageId::SavingStudy),
                          count / VariablesPerProgressStep);
    writer.writeInt32(count);
    for (int i = 0; i < count; ++i) {
        const TVariable *variable = study.VariableAt(i);
        writer.writeUInt8(variable->GetKind());
        writer.writeString(variable->GetName());
        writer.writeString(variable->GetValuesText());
    }
    endStage(StageBases);

    study.Bases().SaveToStream(writer);
    endStage(StageVariables);

    for (int i = 0; i < count; ++i) {
        TVariable *variable = study.VariableAt(i);
        stageVariable = variable->GetName();
        variable->SaveToStream(writer, withData);
        if (i % VariablesPerProgressStep == 0)
            TformBarPro::StepIt();
    }
    endStage(StageGroups);

    study.Groups().SaveToStream(writer);
    endStage(StageRecordLists);

    // The properties block announces the lists whenever any of the three holds something.
    if (properties.RecordListsPresent()) {
        WriteIntegerList(writer, properties.RecordListA);
        WriteIntegerList(writer, properties.RecordListB);
        writer.writeString(properties.RecordListText);
    }
    endStage(StageNewProperties);

    WriteBlock(writer, [&properties](ByteWriter &block) { properties.SaveExtension(block); });
    WriteBlock(writer, [&study](ByteWriter &block) { study.Bases().SaveExtensions(block); });
    for (int i = 0; i < count; ++i)
        WriteBlock(writer,
                   [&study, i](ByteWriter &block) { study.VariableAt(i)->SaveExtension(block); });
    WriteBlock(writer, [&study](ByteWriter &block) { study.Groups().SaveExtension(block); });
    WriteBlock(writer, [&study](ByteWriter &block) {
        study.ExtraBases().SaveToStream(block);
        study.ExtraBases().SaveExtensions(block);
    });
    WriteBlock(writer, [&study, count](ByteWriter &block) {
        for (int i = 0; i < count; ++i)
            study.VariableAt(i)->SaveTableOptions(block);
    });
    endStage(StageDone);
}

} // namespace

// ---- reading --------------------------------------------------------------------------------

bool TStreamFileReader::CanRead(QByteArrayView firstBytes)
{
    return firstBytes.startsWith(StreamMagic) || firstBytes.startsWith(StreamMagicAlias);
}

std::unique_ptr<TEstudi> TStreamFileReader::Read(const QString &fileName, bool withData,
                                                 bool showProgress)
{
    ClearError();
    auto study = std::make_unique<TEstudi>();
    const TCurrentStudyScope current(study.get());
    if (!ReadInto(*study, fileName, withData, showProgress)) {
        if (!HasError())
            RaiseError(EStudyFileError(DamagedFileMessage(QString())));
        return nullptr;
    }
    return study;
}

bool TStreamFileReader::ReadInto(TEstudi &study, const QString &fileName, bool withData,
                                 bool showProgress)
{
    study.Clear();
    bool loaded = false;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            RaiseError(CannotOpenError(fileName, file.errorString()));
        } else {
            // A file on disk is read through a window of its bytes, so that opening a study
            // does not hold a second copy of its values; anything else is read whole.
            const bool sequential = file.isSequential();
            QByteArray bytes = sequential ? file.readAll() : QByteArray();
            if (file.error() != QFileDevice::NoError) {
                RaiseError(CannotOpenError(fileName, file.errorString()));
            } else {
                ByteReader reader =
                    sequential ? ByteReader(std::move(bytes)) : ByteReader(&file, file.size());
                const TCurrentStudyScope current(&study);
                try {
                    ReadBlocks(study, reader, fileName, withData, showProgress);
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
        RaiseError(error);
    } catch (const std::bad_alloc &) {
        RaiseError(OutOfMemoryError());
    } catch (const std::exception &error) {
        RaiseError(EStudyFileError(DamagedFileMessage(QString::fromLocal8Bit(error.what()))));
    }
    if (!loaded)
        return false;

    // The global compiler follows the current study by itself.
    study.SetSelection(QString(), QString());

    TPropietats &properties = study.Properties();
    const QString localeDecimal = TMisc::GetDecimalSeparator();
    if (!localeDecimal.isEmpty() && properties.DecimalChar != localeDecimal.at(0)) {
        properties.DecimalChar = localeDecimal.at(0);
        RewriteDecimalSeparators(study);
    }

    CheckWeightVariable(study);
    properties.Weighted = properties.WeightVariable >= 0;
    study.SetModified(false);
    for (int i = 0; i < study.VariableCount(); ++i) {
        TVariable *variable = study.VariableAt(i);
        if (variable->RecordingField == 0 && variable->GetValueKind() % 128 != VarKind::Multiple)
            variable->RecordingField = study.ComputeEntrySize(i);
    }
    study.SetStudyName(StudyNameOf(fileName));
    return true;
}

// ---- writing --------------------------------------------------------------------------------

bool TStreamFileWriter::Write(TEstudi &study, const QString &fileName, bool withData)
{
    m_declined = false;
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
        m_declined = true;
        return false;
    }

    // The new file is written beside the old one and takes its place only when complete.
    vexaldrin::SavingFile file(name);
    if (!file.open()) {
        if (!ShowSaveRefusal(file, name, LoadMessageText(MessageId::SaveCaption)))
            ShowSaveError(StageText(StageProperties, QString()), name);
        return false;
    }

    int stage = StageProperties;
    QString stageVariable;
    // The file is written as it is produced, a chunk at a time on a thread of its own while the
    // next chunk is made; a write that fails stops the save at the next chunk, and at the latest
    // at the end of its stage, which the error names.
    struct TWriteFailed
    {
    };
    vexaldrin::BackgroundChunkWriter chunks(
        [&file](const char *bytes, std::int64_t size) { return file.write(bytes, size) == size; });
    ByteWriter writer([&chunks](QByteArray &chunk) {
        if (!chunks.Hand(chunk))
            throw TWriteFailed();
        return true;
    });
    bool written = false;
    try {
        const TCurrentStudyScope current(&study);
        WriteBlocks(study, writer, withData, stage, stageVariable, [&chunks] {
            if (!chunks.Drain())
                throw TWriteFailed();
        });
        written = chunks.Finish();
    } catch (const TWriteFailed &) {
    } catch (const std::exception &) {
        // Memory exhausted while the file was being built.
    }
    // Nothing is written any more once the chunks are finished.
    if (!chunks.Finish() || !written) {
        file.cancelWriting();
        ShowSaveError(StageText(stage, stageVariable), name);
        return false;
    }

    if (!file.commit()) {
        ShowSaveError(StageText(StageDone, QString()), name);
        return false;
    }

    study.SetModified(false);
    study.SetFilePath(name);
    study.Properties().FileOrigin = TPropietats::OriginStream;
    return true;
}
