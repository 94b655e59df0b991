// The study's interchange: questionnaire and XML structure imports, tab-separated records.

#include "model/format/EstudiImport.h"

#include "model/support/BarPro.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/questionnaire/Questionnaire.h"
#include "model/questionnaire/QuestionnaireXml.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableBooleana.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"

#include "support/LanguageChoiceRecorder.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgressRecorder.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

#include <gtest/gtest.h>

using vexaldrin::test::LanguageChoiceRecorder;
using vexaldrin::test::MemoRecorder;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ProgressRecorder;

namespace {

// The folder is fixed at build time: the VEXALDRIN_TESTS_DIR macro is joined with the literal by
// string-literal concatenation, so it does not depend on the working directory.
QString InputFolder()
{
    return QStringLiteral(VEXALDRIN_TESTS_DIR "/model/questionnaire-inputs");
}

QString ExamplesFolder()
{
    return QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples");
}

// An unreadable or absent file gives an empty byte array rather than an error, so a comparison
// against expected bytes fails instead of the test stopping.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path is returned even when the file could not be opened, so a failed write shows up later as
// a missing-file report from the import. Truncate matters because several tests rewrite the same
// name with shorter content, and stale bytes would otherwise remain at the end.
QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = vexaldrin::test::TestConfigDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// A study with one variable that an import must not touch when it refuses its file.
void MakeExistingStudy(TEstudi &study)
{
    study.AddVariable(QStringLiteral("PREVIA"), VarKind::CatNom);
    study.AppendRecord(true);
    study.SetStudyName(QStringLiteral("Previo"));
}

// The check matches MakeExistingStudy on all three points: the variable, the single record and the
// name. A refused import that touched any of them fails here.
void ExpectExistingStudy(const TEstudi &study)
{
    ASSERT_EQ(study.VariableCount(), 1);
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("PREVIA"));
    EXPECT_EQ(study.RecordCount(), 1);
    EXPECT_EQ(study.StudyName(), QStringLiteral("Previo"));
}

// One variable element of the XML layout.
QString XmlVariable(int id, const QString &name, int type, const QString &extra = {})
{
    // Every field the XML loader requires is present, with long1 and long2 filled and maxim and
    // minim empty. Tests strip one element, such as long1 or long2, to provoke a missing-element
    // error. The extra text is placed last inside the v element, for labels or other additions.
    return QStringLiteral("<v id=\"%1\"><nomvar>%2</nomvar><tipovar>%3</tipovar>"
                          "<tamcampgra>2</tamcampgra><valintro/><valoresperm/><long1>2</long1>"
                          "<long2>0</long2><maxim/><minim/>%4</v>")
        .arg(id)
        .arg(name)
        .arg(type)
        .arg(extra);
}

// The language list sits before the variables inside cuestionario, and the interviews follow
// cuestionario as a sibling under r. The text is encoded as UTF-8 to agree with the declaration on
// the first line.
QByteArray XmlFile(const QString &variables, const QString &languages = {},
                   const QString &interviews = {})
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><cuestionario>") +
            languages + QStringLiteral("<variables>") + variables +
            QStringLiteral("</variables></cuestionario>") + interviews + QStringLiteral("</r>"))
        .toUtf8();
}

// ---- structure from the keyword text format -----------------------------------------------

TEST(ImportQuestionnaire, BuildsTheStructureFromTheQuestionnaire)
{
    const MessageBoxRecorder boxes;
    const MemoRecorder memo;
    TEstudi study;
    MakeExistingStudy(study);
    // Code 14 is the one the questionnaire import accepts. The study that MakeExistingStudy
    // prepared is replaced, not merged: PREVIA is gone, and the record count below is 0 although
    // one record existed before.
    ASSERT_TRUE(study.ImportQuestionnaire(14, InputFolder() + QStringLiteral("/complete.que")));
    EXPECT_EQ(study.StudyName(), QStringLiteral("EP01"));
    EXPECT_EQ(study.Description(), QStringLiteral("Estudio de prueba"));
    EXPECT_EQ(study.Properties().FileOrigin, TPropietats::OriginQuestionnaire);
    ASSERT_EQ(study.VariableCount(), 2);
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("EDAD"));
    EXPECT_EQ(study.GetVariableName(1), QStringLiteral("SEXO"));
    const TVariable &edad = *study.VariableAt(0);
    EXPECT_EQ(edad.GetKind(), VarKind::NumMet);
    EXPECT_EQ(edad.GetLabel(), QStringLiteral("Edad del entrevistado"));
    EXPECT_EQ(edad.RecordingField, 3);
    EXPECT_EQ(edad.Length1, 3);
    EXPECT_TRUE(edad.Beep);
    EXPECT_EQ(edad.AuxText, QStringLiteral("COD_EDAD"));
    EXPECT_EQ(edad.GetValuesText(), QStringLiteral("0..120"));
    EXPECT_EQ(study.VariableAt(1)->GetKind(), VarKind::CatNom);
    ASSERT_EQ(study.CodeCount(1), 2);
    EXPECT_EQ(study.GetCodeName(1, 1), QStringLiteral("Mujer"));
    EXPECT_EQ(study.GetCodeValue(1, 1), QStringLiteral("2"));
    ASSERT_EQ(study.JumpCount(0), 1);
    EXPECT_EQ(study.GetJumpTarget(0, 0), QStringLiteral("SEXO"));
    EXPECT_EQ(study.GetJumpCondition(0, 0), QStringLiteral("EDAD<18"));
    ASSERT_EQ(study.FilterCount(0), 1);
    EXPECT_EQ(study.GetFilterMessage(0, 0), QString());
    ASSERT_EQ(study.ControlCount(1), 1);
    EXPECT_FALSE(study.ControlIsWarning(1, 0)); // the text import makes every control an error
    EXPECT_EQ(study.GetControlMessage(1, 0), QString());
    EXPECT_EQ(study.RecordCount(), 0);
    EXPECT_EQ(study.Selection().RecordCount(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(memo.Shown().empty());
    // The loaded questionnaire is released once the import finishes, so nothing from it outlives
    // the call.
    EXPECT_EQ(Questionnaire(), nullptr);
    EXPECT_EQ(QuestionnaireVariableCount(), 0);
}

TEST(ImportQuestionnaire, RefusedFileOrUnknownCodeLeavesTheStudyAsItWas)
{
    const MessageBoxRecorder boxes;
    const QString good = InputFolder() + QStringLiteral("/complete.que");
    // The good questionnaire is cut to its first 900 bytes, which leaves a file that exists but
    // does not parse as a complete questionnaire.
    const QString cut = WriteFile(QStringLiteral("cut.que"), ReadAll(good).left(900));
    TEstudi study;
    MakeExistingStudy(study);
    // The wrong code 15 only returns false and shows no box. This is why exactly one box is
    // expected after both calls: the one for the cut file.
    EXPECT_FALSE(study.ImportQuestionnaire(15, good));
    ExpectExistingStudy(study);
    EXPECT_FALSE(study.ImportQuestionnaire(14, cut));
    ExpectExistingStudy(study);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Importación de estudios"));
    // The message is the fixed text, a CR, then the full path of the refused file.
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("El fichero no es un cuestionario válido: \r") + cut);
    EXPECT_EQ(Questionnaire(), nullptr);
}

TEST(ImportQuestionnaire, MissingFileIsReported)
{
    const MessageBoxRecorder boxes;
    TEstudi study;
    MakeExistingStudy(study);
    // Each of the three imports reports the missing file in its own box, which gives a count of 3.
    // The last box comes from ImportText and carries the same caption and wording.
    const QString missing = vexaldrin::test::TestConfigDir() + QStringLiteral("/no.que");
    EXPECT_FALSE(study.ImportQuestionnaire(14, missing));
    EXPECT_FALSE(study.ImportXML(missing));
    EXPECT_FALSE(study.ImportText(missing, 15));
    ExpectExistingStudy(study);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Importación de estudios"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("No es posible encontrar el fichero: \r") + missing);
}

TEST(ImportQuestionnaire, BadNamesAreListedAndBadTypesSkipped)
{
    const MemoRecorder memo;
    // Each VAR block has an empty VISCOMP section and a NOMVAR line. The second argument is either
    // a TYPE line or nothing, which yields a variable with no type.
    const auto var = [](const char *name, const char *type) {
        return QStringLiteral("VAR\n{\nVISCOMP\n{\nFIN=#\n}\nNOMVAR=%1\n%2FIN=#\n}\n")
            .arg(QString::fromUtf8(name), QString::fromUtf8(type));
    };
    QString text = QStringLiteral("STUDI\n{\nDEFINE\n{\nFIN=#\n") +
                   var("1ABC", "TYPE=Hora\n") + var("SINTIPO", "") +
                   var("MAL", "TYPE=categoría\n") + var("BIEN", "TYPE=Alfanumérica\n") +
                   QStringLiteral("}\nQUESTIONS\n{\nFIN=#\n}\n}\n");
    // The questionnaire text format is read with CRLF line ends. The file is then encoded in
    // cp1252 so that the accented type names reach the parser as the program expects.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    TEstudi study;
    ASSERT_TRUE(study.ImportQuestionnaire(
        14, WriteFile(QStringLiteral("names.que"), vexaldrin::ToCp1252(text))));
    // Of the four variables, two remain. 1ABC is kept because its type is valid, though its name
    // is listed as bad. SINTIPO and MAL are dropped for their types. All three problems appear
    // together in one memo.
    ASSERT_EQ(study.VariableCount(), 2);
    EXPECT_EQ(study.VariableAt(0)->GetKind(), VarKind::Hora); // kept, though its name is bad
    EXPECT_EQ(study.GetVariableName(1), QStringLiteral("BIEN"));
    ASSERT_EQ(memo.Shown().size(), 1u);
    EXPECT_EQ(memo.Shown()[0], (QStringList{QStringLiteral("Nombre de variable incorrecto:\t1ABC"),
                                            QStringLiteral("Tipo de variable incorrecto:\tSINTIPO"),
                                            QStringLiteral("Tipo de variable incorrecto:\tMAL")}));
}

// ---- XML questionnaires ---------------------------------------------------------------------

class XmlQuestionnaire : public ::testing::Test
{
protected:
    TQuestionnaireScope m_scope{QString(), 3};
    // Parse errors return false before any progress bar exists. Only a parsed document reaches
    // LoadQuestionnaireXML, under a progress guard that closes the bar when Load returns.
    bool Load(const QByteArray &bytes)
    {
        const QString path = WriteFile(QStringLiteral("estudio.cuest.xml"), bytes);
        QDomDocument document;
        QString error;
        if (!ReadXmlDocument(path, document, error))
            return false;
        // The reader leaves its progress open for the caller to close, as the import does.
        const TBarProGuard progress(QStringLiteral("Importar estructura"), 0);
        return LoadQuestionnaireXML(path, document);
    }
};

TEST_F(XmlQuestionnaire, ChosenEntryGivesItsLanguageId)
{
    // The recorder answers the language question with entry 2 of the offered list, the third one,
    // Català. The expected texts below are that language's translations.
    const LanguageChoiceRecorder choice(2);
    ASSERT_TRUE(Load(ReadAll(InputFolder() + QStringLiteral("/interviews.xml"))));
    ASSERT_EQ(choice.Asked().size(), 1u);
    EXPECT_EQ(choice.Asked()[0], (QStringList{QStringLiteral("Inglés"),
                                              QStringLiteral("Español(Defecto)"),
                                              QStringLiteral("Català")}));
    // The code is the file name less its last suffix: estudio.cuest.xml gives estudio.cuest.
    EXPECT_EQ(Questionnaire()->Codig, QStringLiteral("estudio.cuest"));
    EXPECT_EQ(Questionnaire()->NomEst, QStringLiteral("Encuesta de hogares"));
    EXPECT_EQ(Questionnaire()->Languages.size(), 3u);
    ASSERT_EQ(QuestionnaireVariableCount(), 5);
    EXPECT_EQ(QuestionnaireVariable(0)->TexExt, QStringLiteral("Nom"));
    EXPECT_EQ(QuestionnaireVariable(0)->Max, 1); // empty "maxim"
    EXPECT_EQ(QuestionnaireVariable(0)->Min, 2);
    // ESTADO takes its id-1 code name first, then the chosen language's.
    EXPECT_EQ(QuestionnaireCodeName(1, 0), QStringLiteral("Completada"));
    EXPECT_EQ(QuestionnaireCodeName(1, 1), QStringLiteral("Anulada"));
    // Control messages follow the chosen language as well, so the Catalan spelling is expected
    // here.
    EXPECT_EQ(QuestionnaireControlMessage(1, 0), QStringLiteral("Anul·lada"));
    EXPECT_TRUE(QuestionnaireControlIsWarning(1, 0));
    EXPECT_EQ(QuestionnaireJumpTarget(1, 0), QString()); // @RECHAZAR@
    EXPECT_EQ(QuestionnaireFilterTarget(1, 0), QStringLiteral("FECHA"));
    EXPECT_EQ(QuestionnaireFilterDescription(1, 0), QStringLiteral("Solo completas"));
}

TEST_F(XmlQuestionnaire, NoChoiceTakesTheDefaultLanguage)
{
    // An answer of -1 means no entry was chosen. The entry marked default, the Spanish one, then
    // supplies Nombre and Anulada.
    const LanguageChoiceRecorder choice(-1);
    ASSERT_TRUE(Load(ReadAll(InputFolder() + QStringLiteral("/interviews.xml"))));
    EXPECT_EQ(QuestionnaireVariable(0)->TexExt, QStringLiteral("Nombre"));
    EXPECT_EQ(QuestionnaireControlMessage(1, 0), QStringLiteral("Anulada"));
}

TEST_F(XmlQuestionnaire, SingleLanguageIsTakenWithoutAsking)
{
    // With one language declared, the list is never offered; that is what the empty Asked()
    // checks. The translation with id 3, matching that language, is taken over the one with id 1.
    const LanguageChoiceRecorder choice(0);
    const QString languages = QStringLiteral(
        "<idiomas><i id=\"3\"><descripcion>D</descripcion><pagcodigos>1252</pagcodigos>"
        "<defecto>1</defecto><activo>1</activo></i></idiomas>");
    const QString label = QStringLiteral("<textoextra><t id=\"1\"><traduccion>uno</traduccion>"
                                         "</t><t id=\"3\"><traduccion>tres</traduccion></t>"
                                         "</textoextra>");
    ASSERT_TRUE(Load(XmlFile(XmlVariable(0, QStringLiteral("A"), 1, label), languages)));
    EXPECT_TRUE(choice.Asked().empty());
    EXPECT_EQ(QuestionnaireVariable(0)->TexExt, QStringLiteral("tres"));
}

TEST_F(XmlQuestionnaire, BadElementsShowTheErrorAndFail)
{
    // A null message means only the common prefix of the error text is checked. A non-numeric
    // maxim makes the load fail, but its wording is not pinned.
    const struct
    {
        QString variables;
        const char *message;
    } cases[] = {
        {XmlVariable(0, QStringLiteral("A"), 1).remove(QStringLiteral("<long1>2</long1>")),
         "Falta el elemento \"long1\" en \"v\""},
        {XmlVariable(1, QStringLiteral("A"), 1), "Identificador de variable fuera de rango: 1"},
        {XmlVariable(-1, QStringLiteral("A"), 1), "Identificador de variable fuera de rango: -1"},
        {XmlVariable(0, QStringLiteral("A"), 1).replace(QStringLiteral("<maxim/>"),
                                                         QStringLiteral("<maxim>x</maxim>")),
         nullptr},
    };
    for (const auto &c : cases) {
        // A fresh recorder for each case makes every case count only its own box.
        const MessageBoxRecorder boxes;
        EXPECT_FALSE(Load(XmlFile(c.variables))) << c.variables.toStdString();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir archivo"));
        EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("Error al cargar el fichero XML:\r")));
        if (c.message) {
            // The prefix "Error al cargar el fichero XML:" is 31 characters, plus the CR, for 32.
            // mid(32) therefore leaves just the loader's own message. With a single variable, only
            // id 0 is in range, so ids 1 and -1 are refused.
            EXPECT_EQ(boxes.Last().text.mid(32), QString::fromUtf8(c.message));
        }
    }
}

// ---- structure and interviews from XML ------------------------------------------------------

TEST(ImportXML, BuildsStructureAndInterviewsInTheChosenLanguage)
{
    // Entry 1 is the Spanish default, so labels and messages come out in Spanish. Compare with the
    // Catalan texts in ChosenEntryGivesItsLanguageId.
    const LanguageChoiceRecorder choice(1);
    const MemoRecorder memo;
    const ProgressRecorder progress;
    TEstudi study;
    MakeExistingStudy(study);
    ASSERT_TRUE(study.ImportXML(InputFolder() + QStringLiteral("/interviews.xml")));
    // The study name is taken from the file's base name. The description comes from the
    // questionnaire's study name.
    EXPECT_EQ(study.StudyName(), QStringLiteral("interviews"));
    EXPECT_EQ(study.Description(), QStringLiteral("Encuesta de hogares"));
    EXPECT_EQ(study.Properties().FileOrigin, TPropietats::OriginQuestionnaire);
    ASSERT_EQ(study.VariableCount(), 5);
    // The fourth expected name is exactly 20 characters long. The fifth carries a _1 suffix after
    // a name already used by the second variable.
    const QStringList names = {QStringLiteral("MI_VAR"), QStringLiteral("ESTADO"),
                               QStringLiteral("FECHA"), QStringLiteral("UN_NOMBRE_MUY_LARGO_"),
                               QStringLiteral("ESTADO_1")};
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ(study.GetVariableName(v), names[v]);
    EXPECT_EQ(study.VariableAt(0)->GetLabel(), QStringLiteral("Nombre"));
    ASSERT_EQ(study.FilterCount(1), 1);
    // Two controls come through on ESTADO. Only the first is a warning, so the XML import keeps
    // each control's kind, unlike the text import.
    ASSERT_EQ(study.ControlCount(1), 2);
    EXPECT_EQ(study.GetFilterMessage(1, 0), QStringLiteral("Solo completas"));
    EXPECT_EQ(study.GetControlMessage(1, 0), QStringLiteral("Anulada"));
    EXPECT_TRUE(study.ControlIsWarning(1, 0));
    EXPECT_FALSE(study.ControlIsWarning(1, 1));
    EXPECT_EQ(study.GetJumpMessage(1, 0), QString());

    ASSERT_EQ(study.RecordCount(), 3);
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("Ana María"));
    EXPECT_EQ(study.GetCellText(0, 1), QStringLiteral("1"));
    // Interview dates are stored in the regional day/month/year order, and the number is shown
    // with a decimal comma.
    EXPECT_EQ(study.GetCellText(0, 2), QStringLiteral("17/05/2003"));
    EXPECT_EQ(study.GetCellText(0, 3), QStringLiteral("12,5"));
    EXPECT_EQ(study.GetCellText(1, 2), QStringLiteral("17/05/2003"));
    // In this record the character-data section comes back with its markers as literal text.
    EXPECT_EQ(study.GetCellText(1, 0), QStringLiteral("<![CDATA[<b>]]>"));
    EXPECT_EQ(study.GetCellText(1, 1), QString());
    EXPECT_EQ(study.GetCellText(2, 2), QString()); // 31 February is refused
    EXPECT_EQ(study.GetCellText(2, 1), QStringLiteral("2"));
    EXPECT_EQ(study.SelectedCount(), 3);
    EXPECT_EQ(study.Selection().RecordCount(), 3);

    ASSERT_EQ(memo.Shown().size(), 1u);
    // The memo line gives the variable, the 1-based record number (record index 2 is reported as
    // 3) and the refused value.
    EXPECT_EQ(memo.Shown()[0], QStringList{QStringLiteral("Valor incorrecto:\tFECHA\t3\t31/02/2003")});
    // A depth of 0 shows that every progress bar opened during the import was closed. The last
    // recorded event confirms that the final one was a Close.
    EXPECT_EQ(TformBarPro::Depth(), 0);
    EXPECT_EQ(progress.Events().back().kind, vexaldrin::test::ProgressEvent::Kind::Close);
    EXPECT_EQ(Questionnaire(), nullptr);
}

TEST(ImportXML, WindowsCodePageFileIsDecodedByTheProgramsCodec)
{
    const LanguageChoiceRecorder choice(0);
    // The declared encoding is windows-1252, and the raw bytes in the study name and the answer
    // are single-byte characters in that code page. The expected strings below show what the
    // program's codec must turn them into.
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><cuestionario>"
                       "<estudio><nombre>Peque\xf1o \x80</nombre></estudio><variables>" +
                       vexaldrin::ToCp1252(XmlVariable(0, QStringLiteral("A"), 5)) +
                       "</variables></cuestionario><entrevistas><e><A>a\xe9\x9c</A></e>"
                       "</entrevistas></r>";
    TEstudi study;
    ASSERT_TRUE(study.ImportXML(WriteFile(QStringLiteral("cp.xml"), bytes)));
    EXPECT_EQ(study.Description(), QStringLiteral("Pequeño €"));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("aéœ"));
}

TEST(ImportXML, MalformedOrRefusedFileLeavesTheStudyAndClosesTheProgress)
{
    const LanguageChoiceRecorder choice(0);
    // 300 nested elements exceed what the reader accepts, and the refusal message begins with
    // "Anidamiento".
    QString deep;
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("<d>");
    const struct
    {
        QByteArray bytes;
        const char *start;
    } cases[] = {
        {"<r><cuestionario></r>", "Error al cargar el fichero XML:\r"},
        {XmlFile(XmlVariable(0, QStringLiteral("A"), 1).remove(QStringLiteral("<long2>0</long2>"))),
         "Error al cargar el fichero XML:\rFalta el elemento \"long2\""},
        {"<r>" + deep.toUtf8(), "Error al cargar el fichero XML:\rAnidamiento"},
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
         "Error al cargar el fichero XML:\r"},
    };
    for (const auto &c : cases) {
        const MessageBoxRecorder boxes;
        // Each case gets its own progress recorder. Even a failed import must close every bar it
        // opened, as the depth check below shows.
        const ProgressRecorder progress;
        TEstudi study;
        MakeExistingStudy(study);
        EXPECT_FALSE(study.ImportXML(WriteFile(QStringLiteral("bad.xml"), c.bytes)));
        ExpectExistingStudy(study);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Last().caption, QStringLiteral("Abrir archivo"));
        EXPECT_TRUE(boxes.Last().text.startsWith(QString::fromUtf8(c.start)))
            << boxes.Last().text.toStdString();
        EXPECT_EQ(TformBarPro::Depth(), 0);
        EXPECT_EQ(Questionnaire(), nullptr);
    }
}

TEST(ImportXML, AnswersAreTheDirectTextOfTheFirstInterviewsElementWhereverItStands)
{
    // The interviews before the questionnaire, a second interviews element, elements and
    // comments inside answers, blanks alone, blanks in a character-data section, entities, and
    // answer names in another letter case.
    const QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>"
        "<entrevistas>"
        "<e><A>uno<x>no</x> dos</A><B>  </B></e>"
        "<e><a>t<!-- c -->res</a><B><![CDATA[ ]]></B><C>ignorada</C></e>"
        "<e/>"
        "<e><B>a &amp; b</B><A><![CDATA['cuatro']]></A></e>"
        "</entrevistas>"
        "<cuestionario><variables>" +
        (XmlVariable(0, QStringLiteral("A"), 5) + XmlVariable(1, QStringLiteral("B"), 5))
            .toUtf8() +
        "</variables></cuestionario>"
        "<entrevistas><e><A>otra</A></e></entrevistas></r>";
    // The first interviews element holds four e elements, counting the empty <e/>. The second
    // interviews element, after the questionnaire, contributes nothing.
    const ProgressRecorder progress;
    TEstudi study;
    ASSERT_TRUE(study.ImportXML(WriteFile(QStringLiteral("orden.xml"), bytes)));
    ASSERT_EQ(study.VariableCount(), 2);
    ASSERT_EQ(study.RecordCount(), 4);
    // Row by row: only A's direct text is kept, so the nested x element is dropped and "uno dos"
    // remains; B, holding only blanks, is empty. In row 1 the lower-case a fills A and the comment
    // vanishes, leaving "tres"; B's blank character-data section stays as literal markup; C names
    // no variable and is ignored. Row 2 is empty. In row 3 the entity is decoded and the quotes
    // around cuatro are removed.
    const std::vector<std::pair<const char *, const char *>> cells = {
        {"uno dos", ""}, {"tres", "<![CDATA[ ]]>"}, {"", ""}, {"cuatro", "a & b"}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(study.GetCellText(r, 0), QString::fromUtf8(cells[std::size_t(r)].first)) << r;
        EXPECT_EQ(study.GetCellText(r, 1), QString::fromUtf8(cells[std::size_t(r)].second)) << r;
    }
    // The last Show event with the record caption gives the bar's maximum. A value of 4 shows that
    // the bar was sized from the first interviews element only.
    int interviewsMaximum = -1;
    for (const auto &event : progress.Events()) {
        if (event.kind == vexaldrin::test::ProgressEvent::Kind::Show &&
            event.caption == QStringLiteral("Importando registros de datos"))
            interviewsMaximum = event.maximum;
    }
    EXPECT_EQ(interviewsMaximum, 4);
}

TEST(ImportXML, VariableOfUnknownTypeIsSkippedAndItsAnswersDropped)
{
    const MemoRecorder memo;
    const QString interviews = QStringLiteral("<entrevistas><e><A>1</A><B>2</B><C>x</C></e>"
                                              "</entrevistas>");
    TEstudi study;
    // Types 14 and 0 are refused and 4 is accepted. Only B survives, and its answer "2" lands in
    // column 0, with the answers for A and C discarded.
    ASSERT_TRUE(study.ImportXML(WriteFile(
        QStringLiteral("types.xml"),
        XmlFile(XmlVariable(0, QStringLiteral("A"), 14) + XmlVariable(1, QStringLiteral("B"), 4) +
                    XmlVariable(2, QStringLiteral("C"), 0),
                {}, interviews))));
    ASSERT_EQ(study.VariableCount(), 1);
    EXPECT_EQ(study.GetVariableName(0), QStringLiteral("B"));
    EXPECT_EQ(study.GetCellText(0, 0), QStringLiteral("2"));
    ASSERT_EQ(memo.Shown().size(), 1u);
    EXPECT_EQ(memo.Shown()[0], (QStringList{QStringLiteral("Tipo de variable incorrecto:\tA"),
                                            QStringLiteral("Tipo de variable incorrecto:\tC")}));
}

// The rewrite takes day-month-year or year-month-day in three parts, with dash, slash or blank
// separators, and drops any time after the date. "17/5/03", with a two-digit year, and "17-05",
// with only two parts, come back unchanged. So does the empty string.
TEST(RewriteInterviewDate, FollowsTheRegionalOrderAndSeparator)
{
    const struct
    {
        const char *text;
        const char *rewritten;
    } cases[] = {
        {"17-05-2003", "17/05/2003"}, {"2003-05-17", "17/05/2003"},
        {"17/5/03", "17/5/03"},       {"2003/05/17 10:00", "17/05/2003"},
        {"17 05 2003", "17/05/2003"}, {"17-05", "17-05"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RewriteInterviewDate(QString::fromUtf8(c.text)), QString::fromUtf8(c.rewritten))
            << c.text;

    // A win.ini in the test configuration folder sets the date separator to a dash and the short
    // date pattern to year-month-day. After ReloadFormatSettings, the same rewrite puts the year
    // first and uses dashes.
    QFile ini(vexaldrin::test::TestConfigDir() + QStringLiteral("/win.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Intl]\r\nsDate=-\r\nsShortDate=yyyy-MM-dd\r\n");
    ini.close();
    vexaldrin::ReloadFormatSettings();
    EXPECT_EQ(RewriteInterviewDate(QStringLiteral("17/05/2003")), QStringLiteral("2003-05-17"));
}

// ---- tab-separated text ---------------------------------------------------------------------

TEST(ExportText, WritesNamesAndShownValuesWithCrLf)
{
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("B"), VarKind::Alfanumerica);
    study.AddVariable(QStringLiteral("C"), VarKind::CatNom);
    study.AppendRecord(true);
    study.SetCellText(0, 1, QStringLiteral("año"));
    study.SetCellText(0, 2, QStringLiteral("-"));
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/out.txt");
    // Code 15 writes the header of names and one line per record, each ending in CRLF. The empty
    // numeric cell becomes an empty field, and the ñ is written as a single byte.
    ASSERT_TRUE(study.ExportText(15, path));
    EXPECT_EQ(ReadAll(path), QByteArray("A\tB\tC\r\n\ta\xf1o\t-\r\n"));
    // Code 14 makes the export return false without creating a file.
    EXPECT_FALSE(study.ExportText(14, vexaldrin::test::TestConfigDir() + QStringLiteral("/no.txt")));
    EXPECT_FALSE(QFileInfo::exists(vexaldrin::test::TestConfigDir() + QStringLiteral("/no.txt")));
}

TEST(ImportText, ShortLongBlankAndBadLinesAreHandledOneByOne)
{
    const MemoRecorder memo;
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::CatNom);
    study.AddVariable(QStringLiteral("F"), VarKind::Fecha);
    study.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
    study.AppendRecord(true);
    // A bare CR ends the line holding "extra", and a bare LF ends the next one, so three line
    // endings are in use.
    const QString path = WriteFile(QStringLiteral("in.txt"), "A\tF\tT\r\n"
                                                             "1\r\n"
                                                             "\t\t\r\n"
                                                             "2\t31/02/2003\t  dos  \textra\r"
                                                             "3\t01/02/2003\tx\n"
                                                             " \x01\r\n"
                                                             "\t \r\n"
                                                             "\t\ty");
    // Lines are read as follows. "1" is short and gives a record with only A set. "\t\t" has all
    // three fields, so it is a record. The CR-ended line sets A to 2, refuses 31/02/2003, trims "
    // dos  " to "dos" and ignores the fourth field. " \x01" and "\t " have fewer fields and only
    // blanks or controls, so both are skipped. "\t\ty" is the last record. That is 5 new records
    // plus the existing 1, making 6.
    ASSERT_TRUE(study.ImportText(path, 15));
    // A line with a field for every variable is a record even when they are all empty; a blank
    // line with fewer fields is skipped.
    ASSERT_EQ(study.RecordCount(), 6);
    EXPECT_EQ(study.GetCellText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(study.GetCellText(1, 2), QString());
    EXPECT_EQ(study.GetCellText(2, 0), QString());
    EXPECT_EQ(study.GetCellText(2, 2), QString());
    EXPECT_EQ(study.GetCellText(3, 0), QStringLiteral("2"));
    EXPECT_EQ(study.GetCellText(3, 1), QString());
    EXPECT_EQ(study.GetCellText(3, 2), QStringLiteral("dos"));
    EXPECT_EQ(study.GetCellText(4, 1), QStringLiteral("01/02/2003"));
    EXPECT_EQ(study.GetCellText(5, 2), QStringLiteral("y"));
    EXPECT_EQ(study.SelectedCount(), 6);
    ASSERT_EQ(memo.Shown().size(), 1u);
    // The refused date sits in record index 3, reported 1-based as 4.
    EXPECT_EQ(memo.Shown()[0], QStringList{QStringLiteral("Valor incorrecto:\tF\t4\t31/02/2003")});
    // Any code other than 15 returns true without reading the file, so the count stays at 6.
    EXPECT_TRUE(study.ImportText(path, 14)); // other codes do nothing
    EXPECT_EQ(study.RecordCount(), 6);
}

TEST(ImportText, ExportedHouseholdImportsBackToTheSameShownValues)
{
    const MessageBoxRecorder boxes;
    TEstudi study;
    // The import appends to the opened study rather than replacing it. This is why the count
    // doubles and why record r can be compared with record records + r.
    ASSERT_TRUE(study.Open(ExamplesFolder() + QStringLiteral("/household.kvt"), true, false));
    const int records = study.RecordCount();
    ASSERT_GT(records, 0);
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/household.txt");
    ASSERT_TRUE(study.ExportText(15, path));
    ASSERT_TRUE(study.ImportText(path, 15));
    ASSERT_EQ(study.RecordCount(), 2 * records);
    QStringList differing;
    for (int v = 0; v < study.VariableCount(); ++v) {
        for (int r = 0; r < records; ++r) {
            if (study.GetCellText(r, v) != study.GetCellText(records + r, v)) {
                differing.append(study.GetVariableName(v));
                break;
            }
        }
    }
    // Only the system-filled values differ: the import does not type them, the new records
    // get their own.
    EXPECT_EQ(differing, (QStringList{QStringLiteral("NUMREG"), QStringLiteral("FEC_GRAB"),
                                      QStringLiteral("HORA_GRAB")}));
}

// The shown value of every cell, record by record.
std::vector<QStringList> ShownValues(const TEstudi &study)
{
    // The values are collected with GetCellText, so the comparisons use what the study shows
    // rather than what it stores internally.
    std::vector<QStringList> records;
    for (int r = 0; r < study.RecordCount(); ++r) {
        QStringList values;
        for (int v = 0; v < study.VariableCount(); ++v)
            values.append(study.GetCellText(r, v));
        records.push_back(values);
    }
    return records;
}

void AddNumberTextAndCodeVariables(TEstudi &study)
{
    study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("B"), VarKind::Alfanumerica);
    study.AddVariable(QStringLiteral("C"), VarKind::CatNom);
}

// The middle record has every cell empty. It is written as "\t\t" and must be read back as a
// record, not skipped the way a short blank line is.
TEST(TextRoundTrip, RecordWithEveryCellEmptyComesBackAsARecord)
{
    TEstudi study;
    AddNumberTextAndCodeVariables(study);
    for (int r = 0; r < 3; ++r)
        study.AppendRecord(true);
    study.SetCellText(0, 0, QStringLiteral("1"));
    study.SetCellText(0, 1, QStringLiteral("uno"));
    study.SetCellText(0, 2, QStringLiteral("1"));
    study.SetCellText(2, 0, QStringLiteral("3"));
    study.SetCellText(2, 1, QStringLiteral("tres"));
    study.SetCellText(2, 2, QStringLiteral("2"));
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/empty-record.txt");
    ASSERT_TRUE(study.ExportText(15, path));
    EXPECT_EQ(ReadAll(path), QByteArray("A\tB\tC\r\n1\tuno\t1\r\n\t\t\r\n3\ttres\t2\r\n"));

    TEstudi again;
    AddNumberTextAndCodeVariables(again);
    ASSERT_TRUE(again.ImportText(path, 15));
    ASSERT_EQ(again.RecordCount(), 3);
    EXPECT_EQ(ShownValues(again), ShownValues(study));
    EXPECT_EQ(ShownValues(again)[1], (QStringList{QString(), QString(), QString()}));
}

TEST(TextRoundTrip, TabCrAndLfInsideAValueExportAsBlanksAndKeepTheFieldsInPlace)
{
    TEstudi study;
    study.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
    study.AddVariable(QStringLiteral("N"), VarKind::CatNom);
    for (int r = 0; r < 3; ++r)
        study.AppendRecord(true);
    // The cast reaches the text variable's own SetValue. That call stores CR and LF in a value,
    // which typing through SetCellText is not used for here.
    auto *text = dynamic_cast<TVariableAlfanumerica *>(study.VariableAt(0));
    ASSERT_NE(text, nullptr);
    // A typed cell keeps its TABs; a study file may hold lines with CR and LF in them.
    study.SetCellText(0, 0, QStringLiteral("a\tb"));
    text->SetValue(1, QStringLiteral("c\r\nd"));
    text->SetValue(2, QStringLiteral("e\nf\rg\t"));
    for (int r = 0; r < 3; ++r)
        study.SetCellText(r, 1, QString::number(r + 1));
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/breaks.txt");
    ASSERT_TRUE(study.ExportText(15, path));
    // Each TAB, CR or LF in a value is written as one blank. "c\r\nd" therefore becomes "c  d",
    // with two blanks, and the trailing TAB of "e\nf\rg\t" becomes a final blank.
    EXPECT_EQ(ReadAll(path), QByteArray("T\tN\r\na b\t1\r\nc  d\t2\r\ne f g \t3\r\n"));

    TEstudi again;
    again.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
    again.AddVariable(QStringLiteral("N"), VarKind::CatNom);
    ASSERT_TRUE(again.ImportText(path, 15));
    const std::vector<QStringList> expected = {
        {QStringLiteral("a b"), QStringLiteral("1")},
        {QStringLiteral("c  d"), QStringLiteral("2")},
        {QStringLiteral("e f g"), QStringLiteral("3")},
    };
    // On import the trailing blank of "e f g " is trimmed, while the two inner blanks of "c  d"
    // remain.
    EXPECT_EQ(ShownValues(again), expected);
}

TEST(ImportText, CharactersACellNeverHoldsGoBeforeTheBlanksAreTrimmed)
{
    // A quote or the control 0x90 left at an end of a field hid the blanks beside it from
    // the trimming.
    const struct {
        const char *what;
        QByteArray field;
        QString stored;
    } cases[] = {
        {"quote after a blank", "Calle Mayor 5 \"", QStringLiteral("Calle Mayor 5")},
        {"quote before a blank", "\" Calle Mayor 5", QStringLiteral("Calle Mayor 5")},
        {"quotes round blanks", "\"  dos  \"", QStringLiteral("dos")},
        {"the control 0x90", "\x90 cuatro", QStringLiteral("cuatro")},
        {"a quote inside", "5 \" 6", QStringLiteral("5  6")},
        {"nothing but a quote and blanks", " \" ", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TEstudi study;
        study.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
        study.AddVariable(QStringLiteral("N"), VarKind::CatNom);
        ASSERT_TRUE(study.ImportText(
            WriteFile(QStringLiteral("quote.txt"), "T\tN\r\n" + c.field + "\t1\r\n"), 15));
        ASSERT_EQ(study.RecordCount(), 1);
        EXPECT_EQ(study.GetCellText(0, 0), c.stored);
        EXPECT_EQ(study.GetCellText(0, 1), QStringLiteral("1"));

        // What is exported comes back as it was.
        const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/again.txt");
        ASSERT_TRUE(study.ExportText(15, path));
        TEstudi again;
        again.AddVariable(QStringLiteral("T"), VarKind::Alfanumerica);
        again.AddVariable(QStringLiteral("N"), VarKind::CatNom);
        ASSERT_TRUE(again.ImportText(path, 15));
        EXPECT_EQ(ShownValues(again), ShownValues(study));
    }
}

TEST(ImportText, LastLineWithoutAnEndKeepsItsOwnValues)
{
    // A long last line without an end (its extra field is never read), after a short one and
    // after enough lines that the file is read in several pieces.
    const QByteArray tail = "ultimo\tfin\t" + QByteArray(100 * 1024, 'z');
    QByteArray many("A\tB\r\n");
    constexpr int Lines = 60000;
    for (int i = 0; i < Lines; ++i)
        many += "abcdefgh\t" + QByteArray::number(i) + "\r\n";
    const struct {
        QByteArray text;
        int records;
    } cases[] = {{"A\tB\r\n" + tail, 1}, {"A\tB\r\nuno\tdos\r\n" + tail, 2}, {many + tail, Lines + 1}};
    for (const auto &c : cases) {
        TEstudi again;
        again.AddVariable(QStringLiteral("A"), VarKind::Alfanumerica);
        again.AddVariable(QStringLiteral("B"), VarKind::Alfanumerica);
        ASSERT_TRUE(again.ImportText(WriteFile(QStringLiteral("unended.txt"), c.text), 15));
        ASSERT_EQ(again.RecordCount(), c.records);
        EXPECT_EQ(again.GetCellText(c.records - 1, 0), QStringLiteral("ultimo"));
        EXPECT_EQ(again.GetCellText(c.records - 1, 1), QStringLiteral("fin"));
    }
}

TEST(ImportText, OverlongLineAddsNothing)
{
    const MessageBoxRecorder boxes;
    TEstudi study;
    study.AddVariable(QStringLiteral("A"), VarKind::Alfanumerica);
    const QString path = WriteFile(QStringLiteral("long.txt"),
                                   QByteArray("A\r\nuno\r\n") + QByteArray(17 * 1024 * 1024, 'x'));
    EXPECT_FALSE(study.ImportText(path, 15));
    EXPECT_EQ(study.RecordCount(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Importación de fichero de texto"));
}

} // namespace
