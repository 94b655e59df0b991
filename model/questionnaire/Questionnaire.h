#pragma once

// The questionnaire model: a survey definition made by the questionnaire designer, read from
// its keyword text format (model/questionnaire/QuestionnaireText.cpp) or from XML (model/questionnaire/QuestionnaireXml.cpp).
// The study's structure imports take the variables, their codes and rules and the study's name
// from it; the screens (pages, questions, media, tables, quotas...) are read and kept only while
// an import runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Conversions.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class QDomDocument;
class TEstudioQue;
class TQuestionnaireReader;

// A questionnaire file that cannot be read as its format requires.
class EQuestionnaireError : public std::runtime_error
{
public:
    explicit EQuestionnaireError(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Limits on what a questionnaire file may ask for; a file beyond them is refused.
namespace QuestionnaireLimits {
inline constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
inline constexpr int MaxLineCharacters = 16 * 1024 * 1024;
inline constexpr int MaxVariables = 65536;
inline constexpr int MaxTableColumns = 256;
inline constexpr int MaxTableRows = 10000;
inline constexpr int MaxPictureSide = 16384;
inline constexpr qsizetype MaxEmbeddedBytes = 8 * 1024 * 1024;
} // namespace QuestionnaireLimits

// Style bits of a questionnaire font.
namespace FontStyle {
inline constexpr std::uint8_t Bold = 1;
inline constexpr std::uint8_t Italic = 2;
inline constexpr std::uint8_t Underline = 4;
inline constexpr std::uint8_t Strikeout = 8;
} // namespace FontStyle

struct TFuente
{
    QString Name = QStringLiteral("Courier New");
    std::int32_t Size = 8;
    std::int32_t Color = 0;
    std::uint8_t Style = 0;
    bool operator==(const TFuente &) const = default;
};

// ---- rule items -------------------------------------------------------------------------------

class TExpComp
{
public:
    virtual ~TExpComp() = default;
    // Reads the block after its keyword line: "{", own properties, the expression part, "}".
    virtual void LoadFromText(TQuestionnaireReader &reader);
    // Properties until FIN: CODIGO, CONDICION, DESCRIPCION.
    void ReadExpressionPart(TQuestionnaireReader &reader);

    QString Codigo; // lines, each ended by CR
    QString Condicion;
    QString Descripcion;

protected:
    // One own property; false for a key the item does not know.
    virtual bool ReadProperty(const QString &key, const QString &value);
};

class TOperaCond : public TExpComp
{
public:
    QString Action;
    QString Param;
    bool Antes = true;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TControlQue : public TExpComp
{
public:
    QString Accion = QStringLiteral("Advertir");
    QString Mensaje;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

// A jump or a filter: the target variable and the condition.
class TFiltroQue : public TExpComp
{
public:
    QString NomVar;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TSaltoQue : public TFiltroQue
{
};

class TCodigoQue : public TExpComp
{
public:
    QString NomCod; // the label
    QString DefCod; // the value text

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TValDefQue : public TExpComp
{
public:
    QString ValDef;
    bool Sistema = false;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TRefTabQue : public TExpComp
{
public:
    QString NomCodRef;
    QString DefCodRef;
    QString CondSqlCodRef;
    bool Sistema = false;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

// ---- visual items -----------------------------------------------------------------------------

class TVisualComp
{
public:
    explicit TVisualComp(const TFuente *templateFont = nullptr);
    virtual ~TVisualComp() = default;
    TVisualComp(const TVisualComp &) = delete;
    TVisualComp &operator=(const TVisualComp &) = delete;

    // Reads the block after its keyword line. By default: "{", the VISCOMP part, own properties
    // until FIN, "}".
    virtual void LoadFromText(TQuestionnaireReader &reader);

    QString Nombre;
    double PosX = 0;
    double PosY = 0;
    double LongX = 0;
    double LongY = 0;
    TFuente Font;
    bool Visible = true;
    std::vector<std::unique_ptr<TOperaCond>> Operations;

protected:
    // "VISCOMP", its properties until FIN and its conditional operations until "}".
    void ReadVisualPart(TQuestionnaireReader &reader);
    // Own properties until FIN.
    void ReadOwnProperties(TQuestionnaireReader &reader);
    virtual bool ReadProperty(const QString &key, const QString &value);
    // Called after the own properties' FIN.
    virtual void FinishOwnProperties(TQuestionnaireReader &) {}
};

class TTexto : public TVisualComp
{
public:
    using TVisualComp::TVisualComp;
    QString Texto;
    QString Referencia;
    std::int32_t NumTex = 0;
    std::int32_t NumPre = 0;
    std::int32_t NumPag = 0;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TImagen : public TVisualComp
{
public:
    using TVisualComp::TVisualComp;
    QByteArray Picture; // the picture's bytes, once decoded
    int PictureWidth = 0;
    int PictureHeight = 0;
    QString Fichero;
    QString Valor;
    QString Variable;
    bool Ajust = true;
    bool Transp = true;
    bool Externa = false;
    std::int32_t Tipo = 0;
    std::int32_t NumImg = 0;
    std::int32_t NumPre = 0;
    std::int32_t NumPag = 0;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
    void FinishOwnProperties(TQuestionnaireReader &reader) override;

private:
    QString m_hexData;
};

class TBoton : public TVisualComp
{
public:
    using TVisualComp::TVisualComp;
    QString Texto;
    QString Valor;
    QString Variable;
    std::int32_t NumBot = 0;
    std::int32_t NumPre = 0;
    std::int32_t NumPag = 0;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TSonido : public TVisualComp
{
public:
    using TVisualComp::TVisualComp;
    QString Fichero; // with the questionnaire folder in front
    QString Descri;
    bool AutoPlay = false;
    bool Repeat = false;
    std::int32_t NumSon = 0;
    std::int32_t NumPre = 0;
    std::int32_t NumPag = 0;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
    void FinishOwnProperties(TQuestionnaireReader &reader) override;
};

class TVideo : public TSonido
{
public:
    using TSonido::TSonido;
    bool Window = false;
    // The number of the video (NUMVID); NumSon stays unused.
    std::int32_t NumVid = 0;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TVariableQue : public TVisualComp
{
public:
    explicit TVariableQue(const TFuente *templateFont = nullptr);
    void LoadFromText(TQuestionnaireReader &reader) override;

    QString NomVar;
    std::int32_t Type = 0;
    QString TexExt;
    std::int32_t TamCam = 5;
    std::int32_t Lon1 = 5;
    std::int32_t Lon2 = 0;
    std::int32_t Max = 1;
    std::int32_t Min = 0;
    bool SenSon = false;
    QString ValIntro;
    QString Valores;
    std::int32_t Metodo = 0;
    std::int32_t SubMetodo = 0;
    std::int32_t Orden = 0;
    std::int32_t NumVari = 0;
    std::int32_t NumPre = 0;
    std::int32_t NumPag = 0;
    std::int32_t Cuotas = -1;
    bool Auto = false;
    std::int32_t Bateria = -1;
    QString RefCodNom;
    QString RefCodDef;
    QString VarCod;
    bool Need = false;
    bool PageBreak = false;
    std::int32_t ElementNumber = 0;
    std::vector<std::unique_ptr<TCodigoQue>> Codes;
    std::vector<std::unique_ptr<TSaltoQue>> Jumps;
    std::vector<std::unique_ptr<TFiltroQue>> Filters;
    std::vector<std::unique_ptr<TControlQue>> Controls;
    std::vector<std::unique_ptr<TValDefQue>> DefaultValues;
    std::vector<std::unique_ptr<TRefTabQue>> ReferenceTables;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
};

class TPregunta : public TVisualComp
{
public:
    TPregunta(const TFuente *templateFont, std::int32_t number, std::int32_t color);
    void LoadFromText(TQuestionnaireReader &reader) override;

    std::int32_t NumPre = 0;
    std::int32_t NumPre2 = 0;
    std::int32_t NumPag = 0;
    QString NomPre;
    bool Frame = true;
    bool Sonido = false;
    bool Voz = false;
    QByteArray Wave;
    QString Frase;
    std::int32_t Color = 0;
    // Positions in the list of questionnaire variables (-1: a name that named none).
    std::vector<int> VariableRefs;
    std::vector<std::unique_ptr<TBoton>> Buttons;
    std::vector<std::unique_ptr<TTexto>> Texts;
    std::vector<std::unique_ptr<TImagen>> Images;
    std::vector<std::unique_ptr<TSonido>> Sounds;
    std::vector<std::unique_ptr<TVideo>> Videos;

protected:
    bool ReadProperty(const QString &key, const QString &value) override;
    void FinishOwnProperties(TQuestionnaireReader &reader) override;

private:
    QString m_waveHex;
};

class TPagina : public TVisualComp
{
public:
    using TVisualComp::TVisualComp;
    void LoadFromText(TQuestionnaireReader &reader) override;
    std::vector<std::unique_ptr<TPregunta>> Questions;
};

// ---- other items --------------------------------------------------------------------------

// A grid of texts, one list per column made on the first non-empty write. Cells are never read
// back by the program; Column gives them to tests.
class TMatString
{
public:
    TMatString(int columns, int rows);
    virtual ~TMatString() = default;
    int ColCount() const { return int(m_columns.size()); }
    int RowCount() const { return m_rowCount; }
    std::int32_t FixedCols = 0;
    std::int32_t FixedRows = 0;
    void SetColCount(int columns);
    void SetRowCount(int rows);
    void SetCell(int column, int row, const QString &text);
    // The column's list; nullptr for a column never written.
    const QStringList *Column(int column) const;

private:
    std::vector<std::unique_ptr<QStringList>> m_columns;
    int m_rowCount = 0;
};

class TTablaBD : public TMatString
{
public:
    TTablaBD() : TMatString(0, 0) {}
    void LoadFromText(TQuestionnaireReader &reader);
    QString Nombre;
    bool Externa = false;
    int DataRows = 0;
};

class TListaCadenas
{
public:
    void LoadFromText(TQuestionnaireReader &reader);
    QString Name;
    QStringList Strings;
};

class TListPreg
{
public:
    void LoadFromText(TQuestionnaireReader &reader);
    QString Nombre;
    std::int32_t PreIni = 0;
    std::int32_t PreFin = 0;
    std::int32_t Metodo = 0;
    std::int32_t NumPre = 0;
};

class TBateria
{
public:
    void LoadFromText(TQuestionnaireReader &reader);
    std::int32_t NumBat = -1;
    std::int32_t NumFil = 0;
    std::int32_t NumCol = 0;
    std::int32_t Format = 0;
    std::int32_t ForImp = 0;
    std::int32_t Salida = 0;
    std::int32_t Distri = 0;
    QStringList VarPri;
    QStringList VarSec;
    QStringList TexSec;
    QString TexPri;
};

// A language of an XML questionnaire.
struct TIdiomas
{
    std::int32_t Id = 0;
    QString Descripcion;
    QString PagCodigos;
    bool Defecto = false;
    bool Activo = false;
};

// The questionnaire itself.
class TEstudioQue
{
public:
    TEstudioQue(const QString &name, std::int32_t type);
    TEstudioQue(const TEstudioQue &) = delete;
    TEstudioQue &operator=(const TEstudioQue &) = delete;

    // Reads a keyword text file; the variables go to the global list of questionnaire
    // variables. False for a file that is not a questionnaire or cannot be read; what was read
    // before stays.
    bool LoadFromFile(const QString &fileName, bool withProperties);
    // Reads the "cuestionario" part of a parsed XML document; asks for the language when there
    // are several. False after a reported error ("Abrir archivo"); what was read before stays.
    bool LoadFromXML(const QString &fileName, bool withProperties, const QDomDocument &document);

    std::int32_t Id = 0;
    QString NomEst;
    QString Codig;
    QString Clave;
    QString Version = QStringLiteral("1.0");
    std::int32_t Type = 0;
    vexaldrin::TDateTime Date = 0;
    std::int32_t Mode = 0;
    bool FixSize = true;
    QString ValDef;
    QString ValIntro;
    bool Sound = false;
    bool Marcos = true;
    bool SepPag = false;
    std::int32_t Color = 0xC0C0C0;
    std::int32_t IniPanFij = -1;
    std::int32_t FinPanFij = -1;
    std::int32_t NumPre = 0;
    std::int32_t NumTex = 0;
    std::int32_t NumBut = 0;
    std::int32_t NumImg = 0;
    std::int32_t NumBat = 0;
    int TotalQuestions = 0;
    std::int32_t LongX = 630;
    std::int32_t LongY = 200;
    TFuente Font;
    bool Cuotas = false;
    double MargIzq = 0;
    double MargDer = 0;
    double MargSup = 0;
    double MargInf = 0;
    std::vector<std::unique_ptr<TPagina>> Pages;
    std::vector<std::unique_ptr<TListPreg>> QuestionLists;
    std::vector<std::unique_ptr<TTablaBD>> Tables;
    std::vector<std::unique_ptr<TExpComp>> Quotas;
    QStringList QuotaNames;
    QStringList QuotaTexts;
    std::vector<std::unique_ptr<TControlQue>> Controls;
    std::vector<std::unique_ptr<TBateria>> Batteries;
    std::vector<std::unique_ptr<TListaCadenas>> StringLists;
    std::vector<TIdiomas> Languages;

private:
    void ReadFile(TQuestionnaireReader &reader, bool withProperties);
    void ReadDefineProperty(const QString &key, const QString &value);
    void ReadQuestionsProperty(const QString &key, const QString &value);
};

// ---- access routines on the current questionnaire ---------------------------------------------

void CreateQuestionnaire(const QString &name, std::int32_t type);
// The current questionnaire; nullptr when none exists.
TEstudioQue *Questionnaire();
// False when there is no current questionnaire or the file cannot be read.
bool LoadQuestionnaireFile(const QString &fileName);
bool LoadQuestionnaireXML(const QString &fileName, const QDomDocument &document);
void FreeQuestionnaire();
int QuestionnaireTableCount();
// The folder of the last questionnaire read, with a trailing '/'; empty after CreateQuestionnaire.
const QString &QuestionnaireFolder();
void SetQuestionnaireFolder(const QString &folder);
// The file a questionnaire names inside its folder: '\' read as '/'; an absolute name, one
// that climbs out of the folder, or one that a symbolic link leads out of (or nowhere) gives
// the empty text.
QString QuestionnaireMediaPath(const QString &name);

void CreateQuestionnaireVariables();
void ClearQuestionnaireVariables();
// Appends a new variable to the list (created when missing) and returns it.
TVariableQue &AppendQuestionnaireVariable();
TVariableQue *QuestionnaireVariable(int index);
int QuestionnaireVariableCount();
int IndexOfQuestionnaireVariable(const QString &name);

QString QuestionnaireTypeName(std::int32_t code);
std::int32_t QuestionnaireTypeCode(const QString &name);

int QuestionnaireCodeCount(int variable);
int QuestionnaireJumpCount(int variable);
int QuestionnaireFilterCount(int variable);
int QuestionnaireControlCount(int variable);
QString QuestionnaireCodeName(int variable, int code);
QString QuestionnaireCodeDefinition(int variable, int code);
QString QuestionnaireJumpTarget(int variable, int jump);
QString QuestionnaireJumpCondition(int variable, int jump);
QString QuestionnaireJumpDescription(int variable, int jump);
QString QuestionnaireFilterTarget(int variable, int filter);
QString QuestionnaireFilterCondition(int variable, int filter);
QString QuestionnaireFilterDescription(int variable, int filter);
QString QuestionnaireControlCondition(int variable, int control);
QString QuestionnaireControlMessage(int variable, int control);
bool QuestionnaireControlIsWarning(int variable, int control);

// Frees the questionnaire variables and the questionnaire on every way out of an import.
class TQuestionnaireScope
{
public:
    TQuestionnaireScope(const QString &name, std::int32_t type);
    ~TQuestionnaireScope();
    TQuestionnaireScope(const TQuestionnaireScope &) = delete;
    TQuestionnaireScope &operator=(const TQuestionnaireScope &) = delete;
};
