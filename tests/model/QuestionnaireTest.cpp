// The questionnaire model and its keyword text reader.

#include "model/questionnaire/Questionnaire.h"

#include "platform/Cp1252.h"
#include "platform/PictureDecoder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Built by joining the compile-time tests folder macro with a literal; it has no trailing slash,
// so the check on the recorded questionnaire folder adds one.
QString InputFolder()
{
    return QStringLiteral(VEXALDRIN_TESTS_DIR "/model/questionnaire-inputs");
}

// A file that cannot be opened yields an empty array rather than an error, so a missing fixture
// shows up as too few lines in the cut-file test.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file goes into the test configuration folder and truncates earlier content, so each Load
// call replaces the last q.que. The path is returned even when opening fails. Subfolders are not
// created here, which is why the picture test makes "sub" itself.
QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = vexaldrin::test::TestConfigDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

// A whole file around the given VAR blocks and the blocks after the QUESTIONS properties.
QByteArray QuestionnaireFile(const QString &variables, const QString &blocks)
{
    // Wraps the pieces as STUDI { DEFINE { FIN=# vars } QUESTIONS { CODIG=X FIN=# blocks } },
    // turns every LF into CR LF and encodes as Windows-1252. For example "VAR\n" is written as
    // "VAR\r\n". Tests that edit the result search for the CR LF form, as in "STUDI\r\n{\r\n".
    const QString text = QStringLiteral("STUDI\n{\nDEFINE\n{\nFIN=#\n") + variables +
                         QStringLiteral("}\nQUESTIONS\n{\nCODIG=X\nFIN=#\n") + blocks +
                         QStringLiteral("}\n}\n");
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return vexaldrin::ToCp1252(crlf);
}

// Each VAR opens with an empty VISCOMP block and its NOMVAR line. The given own properties follow,
// then FIN=# closes that property run, and any nested item blocks come before the closing brace.
QString VarBlock(const QString &name, const QString &ownProperties, const QString &items = {})
{
    return QStringLiteral("VAR\n{\nVISCOMP\n{\nFIN=#\n}\nNOMVAR=") + name + QLatin1Char('\n') +
           ownProperties + QStringLiteral("FIN=#\n") + items + QStringLiteral("}\n");
}

// Each test starts with a fresh m_scope built from an empty name and 1. These are the same
// arguments the loops pass to CreateQuestionnaire when they reset between loads.
class QuestionnaireRead : public ::testing::Test
{
protected:
    QuestionnaireRead() : m_scope(QString(), 1) {}
    bool Load(const QByteArray &bytes)
    {
        // Returns only the loader's verdict; the model it filled is read back through Q() and the
        // accessor functions.
        return LoadQuestionnaireFile(WriteFile(QStringLiteral("q.que"), bytes));
    }
    // Dereferences without a check, so it is used only while the scope member or a
    // CreateQuestionnaire call has set up a questionnaire.
    TEstudioQue &Q() { return *Questionnaire(); }

private:
    TQuestionnaireScope m_scope;
};

TEST_F(QuestionnaireRead, CompleteFileFillsEveryBlockOfTheModel)
{
    ASSERT_TRUE(LoadQuestionnaireFile(InputFolder() + QStringLiteral("/complete.que")));
    TEstudioQue &q = Q();
    // The folder of the loaded file is remembered with a trailing slash, and media names in it are
    // resolved against that folder.
    EXPECT_EQ(QuestionnaireFolder(), InputFolder() + QLatin1Char('/'));
    EXPECT_EQ(q.Font, (TFuente{QStringLiteral("Arial"), 10, 255,
                               FontStyle::Bold | FontStyle::Italic}));
    EXPECT_EQ(q.Color, 0xFF00);
    EXPECT_EQ(q.Version, QStringLiteral("2.1"));
    EXPECT_EQ(q.NomEst, QStringLiteral("Estudio de prueba"));
    EXPECT_EQ(q.Codig, QStringLiteral("EP"));
    EXPECT_EQ(q.Clave, QStringLiteral("01"));
    EXPECT_EQ(q.Type, 1);
    EXPECT_EQ(q.Mode, 0); // "x" does not convert and skips only its own line
    EXPECT_EQ(q.NumPre, 7);
    EXPECT_DOUBLE_EQ(q.MargIzq, 1.5);
    EXPECT_FALSE(q.FixSize);

    // The fixture holds exactly two VAR blocks: index 0 is EDAD and index 1 is SEXO.
    ASSERT_EQ(QuestionnaireVariableCount(), 2);
    const TVariableQue &edad = *QuestionnaireVariable(0);
    EXPECT_EQ(edad.Nombre, QStringLiteral("vEdad"));
    EXPECT_DOUBLE_EQ(edad.PosX, 12.5);
    EXPECT_DOUBLE_EQ(edad.PosY, 20);
    EXPECT_DOUBLE_EQ(edad.LongX, 100);
    EXPECT_DOUBLE_EQ(edad.LongY, 30);
    EXPECT_EQ(edad.Font.Name, QStringLiteral("Arial"));
    EXPECT_EQ(edad.Font.Size, 9);
    EXPECT_FALSE(edad.Visible);
    ASSERT_EQ(edad.Operations.size(), 1u);
    EXPECT_EQ(edad.Operations[0]->Action, QStringLiteral("Ocultar"));
    EXPECT_EQ(edad.Operations[0]->Param, QStringLiteral("P1"));
    EXPECT_FALSE(edad.Operations[0]->Antes);
    EXPECT_EQ(edad.Operations[0]->Condicion, QStringLiteral("EDAD>90"));
    EXPECT_EQ(edad.NomVar, QStringLiteral("EDAD"));
    EXPECT_EQ(edad.Type, 3);
    EXPECT_EQ(edad.TexExt, QStringLiteral("Edad del entrevistado"));
    EXPECT_EQ(edad.TamCam, 3);
    EXPECT_EQ(edad.Max, 120);
    EXPECT_EQ(edad.Valores, QStringLiteral("0..120"));
    EXPECT_TRUE(edad.SenSon);
    EXPECT_EQ(edad.VarCod, QStringLiteral("COD_EDAD"));
    EXPECT_EQ(edad.Cuotas, 2);
    ASSERT_EQ(edad.DefaultValues.size(), 3u);
    EXPECT_EQ(edad.DefaultValues[0]->ValDef, QStringLiteral("18"));
    EXPECT_EQ(edad.DefaultValues[1]->ValDef, QStringLiteral("20"));
    EXPECT_EQ(edad.DefaultValues[2]->ValDef, QStringLiteral("33"));
    EXPECT_TRUE(edad.DefaultValues[2]->Sistema);
    ASSERT_EQ(edad.ReferenceTables.size(), 1u);
    EXPECT_EQ(edad.ReferenceTables[0]->CondSqlCodRef, QStringLiteral("C"));
    // The jump, filter and control accessors take the variable index first and the item index
    // second.
    EXPECT_EQ(QuestionnaireJumpTarget(0, 0), QStringLiteral("SEXO"));
    EXPECT_EQ(QuestionnaireJumpCondition(0, 0), QStringLiteral("EDAD<18"));
    EXPECT_EQ(QuestionnaireJumpDescription(0, 0), QStringLiteral("Menores saltan"));
    EXPECT_EQ(QuestionnaireFilterTarget(0, 0), QStringLiteral("EDAD"));
    // Repeated CODIGO lines are joined, each followed by a single CR, so two lines give "linea
    // uno\rlinea dos\r".
    EXPECT_EQ(edad.Filters[0]->Codigo, QStringLiteral("linea uno\rlinea dos\r"));
    EXPECT_EQ(QuestionnaireControlMessage(0, 0), QStringLiteral("Edad imposible"));
    EXPECT_FALSE(QuestionnaireControlIsWarning(0, 0));

    const TVariableQue &sexo = *QuestionnaireVariable(1);
    EXPECT_EQ(sexo.Type, 1); // "Categoría" matched after the Windows-1252 decode
    EXPECT_EQ(sexo.PosX, 30);
    EXPECT_EQ(sexo.Font.Name, QStringLiteral("Arial"));
    ASSERT_EQ(QuestionnaireCodeCount(1), 2);
    EXPECT_EQ(QuestionnaireCodeName(1, 1), QStringLiteral("Mujer"));
    EXPECT_EQ(QuestionnaireCodeDefinition(1, 1), QStringLiteral("2"));
    EXPECT_TRUE(QuestionnaireControlIsWarning(1, 0)); // a control without ACCION warns

    ASSERT_EQ(q.Pages.size(), 1u);
    EXPECT_EQ(q.TotalQuestions, 1);
    const TPregunta &question = *q.Pages[0]->Questions[0];
    EXPECT_EQ(question.NumPre, 7);
    EXPECT_EQ(question.Color, 0xFF00);
    EXPECT_EQ(question.NomPre, QStringLiteral("Pregunta uno"));
    EXPECT_FALSE(question.Frame);
    EXPECT_EQ(question.Wave, QByteArray("\x01\x02\x0A", 3)); // odd last digit ignored
    ASSERT_EQ(question.Texts.size(), 1u);
    EXPECT_EQ(question.Texts[0]->Texto, QStringLiteral("¿Qué edad tiene?"));
    EXPECT_EQ(question.Texts[0]->NumTex, 4);
    EXPECT_EQ(question.Buttons[0]->Texto, QStringLiteral("Siguiente"));
    ASSERT_EQ(question.Images.size(), 1u);
    // The hexadecimal IMAGEN data is turned into 58 bytes of bitmap, and the picture decoder reads
    // its width from it.
    EXPECT_EQ(question.Images[0]->Picture.size(), 58);
    EXPECT_TRUE(question.Images[0]->Picture.startsWith("BM"));
    EXPECT_EQ(question.Images[0]->PictureWidth, 1);
    EXPECT_EQ(question.Sounds[0]->Fichero, InputFolder() + QStringLiteral("/sonidos/hola.wav"));
    EXPECT_TRUE(question.Sounds[0]->AutoPlay);
    EXPECT_FALSE(question.Sounds[0]->Repeat); // only "TRUE" counts for sounds
    EXPECT_EQ(question.Videos[0]->Fichero, QString()); // climbs out of the folder
    EXPECT_TRUE(question.Videos[0]->Window);
    EXPECT_EQ(question.Videos[0]->NumVid, 3);
    EXPECT_EQ(question.VariableRefs, (std::vector<int>{0, -1}));

    ASSERT_EQ(q.QuestionLists.size(), 1u);
    EXPECT_EQ(q.QuestionLists[0]->PreFin, 2);
    ASSERT_EQ(QuestionnaireTableCount(), 1);
    const TTablaBD &table = *q.Tables[0];
    // The table reports three columns, yet column 2 is null because a column that never received a
    // cell stays empty, as the grid test further down also shows.
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.DataRows, 2);
    EXPECT_EQ(*table.Column(0), (QStringList{QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_EQ(*table.Column(1), (QStringList{QStringLiteral("b"), QStringLiteral("e")}));
    EXPECT_EQ(table.Column(2), nullptr);
    ASSERT_EQ(q.Quotas.size(), 1u);
    EXPECT_EQ(q.Quotas[0]->Condicion, QStringLiteral("SEXO=1"));
    EXPECT_EQ(q.QuotaNames.size(), 1);
    ASSERT_EQ(q.Controls.size(), 1u);
    EXPECT_EQ(q.Controls[0]->Mensaje, QStringLiteral("Global"));
    EXPECT_EQ(q.Batteries[0]->VarPri, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(q.StringLists[0]->Strings,
              (QStringList{QStringLiteral("rojo"), QStringLiteral("verde")}));
}

TEST_F(QuestionnaireRead, FileCutAtAnyLineBeforeTheLastIsRefused)
{
    const QByteArray whole = ReadAll(InputFolder() + QStringLiteral("/complete.que"));
    const QList<QByteArray> lines = whole.split('\n');
    // More than 100 pieces guards against an empty or unreadable fixture, which would make the
    // loop below trivially pass.
    ASSERT_GT(lines.size(), 100);
    // The file ends with "}" CR LF "}" CR LF: its last split piece is empty.
    const int complete = int(lines.size()) - 1;
    // Every prefix of the file is rebuilt with a '\n' after each kept piece. For a file
    // "a\r\nb\r\n" the split gives ["a\r","b\r",""] and complete is 2. With kept=2 the original
    // comes back exactly, while kept=1 drops only the last line.
    for (int kept = 0; kept <= complete; ++kept) {
        QByteArray cut;
        for (int i = 0; i < kept; ++i)
            cut += lines[i] + '\n';
        // The fixture scope resets state only once per test, so each pass clears the variables and
        // creates a new questionnaire before loading.
        ClearQuestionnaireVariables();
        CreateQuestionnaire(QString(), 1);
        const bool loaded = Load(cut);
        // Only the closing line of the whole study may be missing.
        EXPECT_EQ(loaded, kept >= complete - 1) << "lines kept: " << kept;
        // However short the cut, no partial read invents more variables than the two in the
        // fixture.
        EXPECT_LE(QuestionnaireVariableCount(), 2);
    }
}

TEST_F(QuestionnaireRead, KeywordLinesAreTrimmedAndCaseless)
{
    // QByteArray::replace edits the temporary in place and returns it. The first line shows that a
    // block keyword is matched after trimming spaces and tabs and without regard to case. The next
    // two show that dropping the STUDI header or shortening QUESTIONS to QUESTION makes the whole
    // file fail.
    EXPECT_TRUE(Load(QuestionnaireFile({}, {}).replace("STUDI", "  studi \t")));
    EXPECT_FALSE(Load(QuestionnaireFile({}, {}).replace("STUDI\r\n{\r\n", "")));
    EXPECT_FALSE(Load(QuestionnaireFile({}, {}).replace("QUESTIONS", "QUESTION")));
}

TEST_F(QuestionnaireRead, PropertyLinesFollowTheirOwnRules)
{
    // The second JUMP begins with a line whose key is #, and its NomVar is expected to stay empty.
    const QString items = QStringLiteral("JUMP\n{\nNOMVAR=B\nFIN=#\nDESCRIPCION=d\nFIN=#\n}\n"
                                         "JUMP\n{\n#=ignored\nFIN=#\nCONDICION=A=1\n"
                                         "CODIGO=uno\nCODIGO=dos\nFIN=#\n}\n");
    // Unlike block keywords, property keys are case-sensitive: the lowercase "nomvar=" line leaves
    // NomVar at "A". TEXEXT=# yields an empty text, and VALORES=1=2 splits only at the first '='.
    ASSERT_TRUE(Load(QuestionnaireFile(
        VarBlock(QStringLiteral("A"),
                 QStringLiteral("TEXEXT=#\nnomvar=lower keys are unknown\nVALORES=1=2\n"),
                 items),
        {})));
    const TVariableQue &a = *QuestionnaireVariable(0);
    EXPECT_EQ(a.NomVar, QStringLiteral("A"));
    EXPECT_EQ(a.TexExt, QString());
    EXPECT_EQ(a.Valores, QStringLiteral("1=2"));
    EXPECT_EQ(a.Jumps[0]->Descripcion, QStringLiteral("d"));
    EXPECT_EQ(a.Jumps[0]->Condicion, QString());
    EXPECT_EQ(a.Jumps[1]->NomVar, QString());
    EXPECT_EQ(a.Jumps[1]->Codigo, QStringLiteral("uno\rdos\r"));
}

TEST_F(QuestionnaireRead, TableRegisterPiecesEndedByATabAreCells)
{
    // In "1\t2" only the piece ended by a tab is a cell, so the trailing "2" is dropped and row 0
    // of column 1 stays empty. "3\t4\t" fills both columns of row 1.
    const QString table = QStringLiteral("TABLE\n{\nTAMX=4\nTAMY=9\nREGISTER=1\t2\n"
                                         "REGISTER=3\t4\t\nFIN=#\n}\n"
                                         "TABLE\n{\nEXTERNA=True\nTAMY=9\nREGISTER=x\t\nFIN=#\n}\n");
    ASSERT_TRUE(Load(QuestionnaireFile({}, table)));
    const TTablaBD &first = *Q().Tables[0];
    EXPECT_EQ(*first.Column(0), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(*first.Column(1), (QStringList{QString(), QStringLiteral("4")}));
    // For this table the row count follows the two REGISTER lines rather than TAMY=9, whereas the
    // external table below keeps TAMY as its row count.
    EXPECT_EQ(first.RowCount(), 2);
    const TTablaBD &external = *Q().Tables[1];
    EXPECT_EQ(external.RowCount(), 9);
    EXPECT_EQ(external.DataRows, 2);
}

TEST_F(QuestionnaireRead, BlocksAfterTheirRunHavePassedAreNotRead)
{
    const QString blocks = QStringLiteral("LISTPREG\n{\nFIN=#\n}\n"
                                          "PAGE\n{\nVISCOMP\n{\nFIN=#\n}\n}\n");
    // The load result is not checked here; only the model matters. Once LISTPREG has been read, a
    // later PAGE block is not taken into the model, so block kinds must come in their expected
    // order.
    Load(QuestionnaireFile({}, blocks));
    EXPECT_TRUE(Q().Pages.empty());
    EXPECT_EQ(Q().QuestionLists.size(), 1u);
}

TEST_F(QuestionnaireRead, OutsideSizesAndDataBeyondTheirLimitsRefuseTheFile)
{
    const QString image = QStringLiteral("PAGE\n{\nVISCOMP\n{\nFIN=#\n}\nQUEST\n{\nVISCOMP\n{\n"
                                         "FIN=#\n}\nFIN=#\nIMAGE\n{\nVISCOMP\n{\nFIN=#\n}\n%1\n"
                                         "FIN=#\n}\n}\n}\n");
    const struct
    {
        QString blocks;
        bool loads;
    } cases[] = {
        {QStringLiteral("TABLE\n{\nTAMX=256\nTAMY=10000\nFIN=#\n}\n"), true},
        {QStringLiteral("TABLE\n{\nTAMX=257\nFIN=#\n}\n"), false},
        {QStringLiteral("TABLE\n{\nTAMY=-1\nFIN=#\n}\n"), false},
        {QStringLiteral("TABLE\n{\nTAMY=10001\nFIN=#\n}\n"), false},
        {image.arg(QStringLiteral("IMATAMX=16385")), false},
        {image.arg(QStringLiteral("IMATAMY=-1")), false},
        {image.arg(QStringLiteral("IMAGEN=424D00")), false},  // no bitmap
        {image.arg(QStringLiteral("IMAGEN=4g4D")), false},    // not hexadecimal
        {image.arg(QStringLiteral("TIPO=7\nIMAGEN=00")), false},
        {image.arg(QStringLiteral("EXTERNA=True\nFICHERO=/etc/passwd")), true}, // not looked at
        {image.arg(QStringLiteral("NUMIMG=x")), false},
    };
    // Each case runs against a fresh questionnaire, and the failing block text is printed next to
    // a mismatch.
    for (const auto &c : cases) {
        ClearQuestionnaireVariables();
        CreateQuestionnaire(QString(), 1);
        EXPECT_EQ(Load(QuestionnaireFile({}, c.blocks)), c.loads) << c.blocks.toStdString();
    }
}

TEST(QuestionnaireModel, SymbolicLinksCannotLeadMediaOutOfTheQuestionnaireFolder)
{
    TQuestionnaireScope scope(QString(), 1);
    QTemporaryDir place;
    const QDir root(place.path());
    // Layout: q holds the questionnaire and its subfolder sub, while fuera lies beside q and
    // therefore outside the questionnaire folder.
    ASSERT_TRUE(root.mkpath(QStringLiteral("q/sub")) && root.mkpath(QStringLiteral("fuera")));
    for (const char *name : {"q/dentro.wav", "q/sub/a.wav", "fuera/secreto.wav"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto link = [&](const char *target, const char *name) {
        ASSERT_TRUE(QFile::link(root.filePath(QString::fromLatin1(target)),
                                root.filePath(QString::fromLatin1(name))));
    };
    link("fuera/secreto.wav", "q/enlace.wav");    // a file outside
    link("fuera", "q/carpeta");                    // a folder outside
    link("q/dentro.wav", "q/sub/vuelta.wav");      // a file inside
    link("q/sub", "q/atajo");                      // a folder inside
    link("fuera/no-existe.wav", "q/roto.wav");     // leads nowhere
    SetQuestionnaireFolder(root.filePath(QStringLiteral("q")) + QLatin1Char('/'));
    const QString q = root.filePath(QStringLiteral("q/"));
    const struct
    {
        const char *name;
        QString path;
    } cases[] = {
        {"dentro.wav", q + QStringLiteral("dentro.wav")},
        {"sub\\vuelta.wav", q + QStringLiteral("sub/vuelta.wav")},
        {"atajo\\a.wav", q + QStringLiteral("atajo/a.wav")},
        {"nuevo.wav", q + QStringLiteral("nuevo.wav")}, // not there: nothing leads out
        {"enlace.wav", QString()},
        {"carpeta\\secreto.wav", QString()},
        {"carpeta\\otro.wav", QString()},
        {"roto.wav", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuestionnaireMediaPath(QString::fromUtf8(c.name)), c.path) << c.name;
}

TEST_F(QuestionnaireRead, ExternalPictureIsTakenFromTheQuestionnaireFolder)
{
    // A 32-byte file starting with "BM" is enough for the bitmap check, and it is loaded whole
    // into Picture.
    WriteFile(QStringLiteral("dibujo.bmp"), QByteArray("BM") + QByteArray(30, '\0'));
    QDir(vexaldrin::test::TestConfigDir()).mkdir(QStringLiteral("sub"));
    WriteFile(QStringLiteral("sub/malo.bmp"), QByteArray("XX"));
    const QString image = QStringLiteral("PAGE\n{\nVISCOMP\n{\nFIN=#\n}\nQUEST\n{\nVISCOMP\n{\n"
                                         "FIN=#\n}\nFIN=#\nIMAGE\n{\nVISCOMP\n{\nFIN=#\n}\n"
                                         "EXTERNA=True\nFICHERO=%1\nFIN=#\n}\n}\n}\n");
    ASSERT_TRUE(Load(QuestionnaireFile({}, image.arg(QStringLiteral("dibujo.bmp")))));
    EXPECT_EQ(Q().Pages[0]->Questions[0]->Images[0]->Picture.size(), 32);
    ClearQuestionnaireVariables();
    CreateQuestionnaire(QString(), 1);
    // The backslash name is resolved into the subfolder, but the file's "XX" content is not a
    // bitmap, so the load is refused.
    EXPECT_FALSE(Load(QuestionnaireFile({}, image.arg(QStringLiteral("sub\\malo.bmp")))));
}

TEST(QuestionnaireModel, MediaPathsStayInsideTheQuestionnaireFolder)
{
    TQuestionnaireScope scope(QString(), 1);
    // The folder need not exist: these cases test only the path rules. Backslashes become '/',
    // while any climb above the folder, absolute paths, drive letters, UNC names and the empty
    // name all give an empty result.
    SetQuestionnaireFolder(QStringLiteral("/datos/q/"));
    const struct
    {
        const char *name;
        const char *path;
    } cases[] = {
        {"a.wav", "/datos/q/a.wav"},       {"sub\\a.wav", "/datos/q/sub/a.wav"},
        {"..\\a.wav", ""},                 {"sub/../../a.wav", ""},
        {"/etc/passwd", ""},               {"C:\\a.wav", ""},
        {"\\\\server\\a.wav", ""},         {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuestionnaireMediaPath(QString::fromUtf8(c.name)), QString::fromUtf8(c.path))
            << c.name;
}

TEST(QuestionnaireModel, VariablesAreFoundWithoutRegardToCase)
{
    TQuestionnaireScope scope(QString(), 1);
    AppendQuestionnaireVariable().NomVar = QStringLiteral("EDAD");
    // Lookup ignores case but needs the whole name, so "eda" finds nothing and returns -1.
    EXPECT_EQ(IndexOfQuestionnaireVariable(QStringLiteral("edad")), 0);
    EXPECT_EQ(IndexOfQuestionnaireVariable(QStringLiteral("eda")), -1);
    // Indices out of range return null, an empty string, 0 or false instead of failing.
    EXPECT_EQ(QuestionnaireVariable(1), nullptr);
    EXPECT_EQ(QuestionnaireVariable(-1), nullptr);
    EXPECT_EQ(QuestionnaireCodeName(0, 0), QString());
    EXPECT_EQ(QuestionnaireJumpCount(5), 0);
    EXPECT_FALSE(QuestionnaireControlIsWarning(0, 0));
}

TEST(QuestionnaireModel, TypeNamesAndCodesMatchExactly)
{
    // Type names map to codes only on an exact, case-sensitive match. Codes 0 and 14 fall outside
    // the named range and give empty names.
    EXPECT_EQ(QuestionnaireTypeCode(QStringLiteral("Categoría")), 1);
    EXPECT_EQ(QuestionnaireTypeCode(QStringLiteral("Fecha/hora")), 10);
    EXPECT_EQ(QuestionnaireTypeCode(QStringLiteral("Sonido")), 13);
    EXPECT_EQ(QuestionnaireTypeCode(QStringLiteral("categoría")), 0);
    EXPECT_EQ(QuestionnaireTypeCode(QStringLiteral("Categoría/Nominal")), 0);
    EXPECT_EQ(QuestionnaireTypeName(8), QStringLiteral("Expresión aritmética"));
    EXPECT_EQ(QuestionnaireTypeName(0), QString());
    EXPECT_EQ(QuestionnaireTypeName(14), QString());
}

TEST(QuestionnaireModel, ControlWarnsForAdvertirInAnyCase)
{
    TQuestionnaireScope scope(QString(), 1);
    TVariableQue &v = AppendQuestionnaireVariable();
    // Three controls with actions plus a fourth left default-constructed with no Accion. ADVERTIR
    // in any case warns and "Error" does not.
    for (const char *action : {"ADVERTIR", "advertir", "Error"}) {
        v.Controls.push_back(std::make_unique<TControlQue>());
        v.Controls.back()->Accion = QString::fromUtf8(action);
    }
    v.Controls.push_back(std::make_unique<TControlQue>());
    EXPECT_TRUE(QuestionnaireControlIsWarning(0, 0));
    EXPECT_TRUE(QuestionnaireControlIsWarning(0, 1));
    EXPECT_FALSE(QuestionnaireControlIsWarning(0, 2));
    // The control without an action warns, the same rule the complete fixture shows for SEXO.
    EXPECT_TRUE(QuestionnaireControlIsWarning(0, 3));
}

TEST(QuestionnaireModel, StringGridShrunkAndGrownBackHasEmptyNewColumns)
{
    // Five columns and two rows; every column gets "x" in row 1, and the write at column 5 falls
    // outside the grid and is ignored.
    TMatString grid(5, 2);
    for (int c = 0; c < 5; ++c)
        grid.SetCell(c, 1, QStringLiteral("x"));
    grid.SetCell(0, 0, QString());
    grid.SetCell(5, 0, QStringLiteral("outside"));
    grid.SetColCount(3);
    // Shrinking to three columns and growing back to five leaves columns 3 and 4 null rather than
    // restoring their old cells.
    grid.SetColCount(5);
    EXPECT_EQ(grid.Column(3), nullptr);
    EXPECT_EQ(grid.Column(4), nullptr);
    EXPECT_EQ(*grid.Column(0), (QStringList{QString(), QStringLiteral("x")}));
    // Cutting to one row truncates every column, after which writes to row 1 are dropped.
    grid.SetRowCount(1);
    EXPECT_EQ(*grid.Column(0), (QStringList{QString()}));
    grid.SetCell(2, 1, QStringLiteral("y")); // row beyond the count: ignored
    EXPECT_EQ(grid.Column(2)->size(), 1);
}

TEST(QuestionnaireModel, SignatureDecoderChecksTheKindAndReadsTheSize)
{
    int width = 0;
    int height = 0;
    // The six-byte GIF signature is followed by the width and height that the test expects as 3
    // and 2.
    QByteArray gif("GIF89a\x03\x00\x02\x00", 10);
    EXPECT_TRUE(vexaldrin::CurrentPictureDecoder().Decode(gif, vexaldrin::PictureKind::Gif,
                                                         width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // The decoder checks the data against the kind asked for, so GIF bytes decoded as JPEG fail.
    EXPECT_FALSE(vexaldrin::CurrentPictureDecoder().Decode(gif, vexaldrin::PictureKind::Jpeg,
                                                          width, height));
    QByteArray bitmap = QByteArray("BM") + QByteArray(24, '\0');
    bitmap[22] = char(0x00);
    bitmap[25] = char(0x80); // height INT_MIN
    EXPECT_FALSE(vexaldrin::CurrentPictureDecoder().Decode(bitmap, vexaldrin::PictureKind::Bitmap,
                                                          width, height));
}

} // namespace
