// The questionnaire keyword text format (".QUE"): the reader of every block.

#include "model/questionnaire/Questionnaire.h"
#include "model/questionnaire/QuestionnaireReader.h"
#include "model/support/StrUtils.h"

#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/PictureDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <array>

using vexaldrin::EConvertError;
namespace Tok = QuestionnaireToken;

namespace {

// The position of each word decides its token code: index plus one, so "END" at index 0 gives 1
// (Tok::End) and "{" at index 3 gives 4 (Tok::Open). A new keyword must go at the index matching
// its QuestionnaireToken value minus one, or every later code shifts.
constexpr std::array<const char *, 29> Keywords = {
    "END",      "DEFINE", "QUESTIONS", "{",     "}",       "(",      ")",       "TEXT",
    "BUTTON",   "IMAGE",  "VAR",       "PAGE",  "QUEST",   "STUDI",  "CODE",    "JUMP",
    "FILTER",   "CONTROL", "VALDEF",   "REFTAB", "OPECOND", "VISCOMP", "LISTPREG", "TABLE",
    "CUOTA",    "BATERY", "SOUND",     "VIDEO", "LISTCAD"};

// Reads properties until the FIN line, handing each to the function.
template <typename Apply> void ReadPropertiesUntilFin(TQuestionnaireReader &reader, Apply apply)
{
    // The key and value are reused for every line; ReadProperty overwrites both each time, so
    // nothing from one line carries over to the next.
    QString key;
    QString value;
    for (;;) {
        reader.ReadProperty(key, value);
        // Only a line whose text before the first "=" is exactly "FIN" ends the block. A bare
        // "FIN" line has no "=", so it reads as an empty key with value "FIN" and does not end it.
        // A block with no FIN line runs on until ReadLine throws at the end of the file.
        if (key == QLatin1String("FIN"))
            return;
        apply(key, value);
    }
}

// A property of a block kept in one member: its key and the member.
template <class Owner, class Value> struct TKeyedField
{
    // Keys are compared case-sensitively against the raw text before "=", which is not trimmed.
    const char *key;
    Value Owner::*field;
};

// Fills the member the key names with the converted value; false for a key not in the table.
template <class Owner, class Value, std::size_t N>
bool ReadKeyedField(Owner &owner, const TKeyedField<Owner, Value> (&fields)[N], const QString &key,
                    const QString &value, Value (*convert)(const QString &))
{
    // The first entry whose key matches wins. Later entries with the same key are never reached.
    for (const TKeyedField<Owner, Value> &f : fields) {
        if (key == QLatin1String(f.key)) {
            // Assigns through the pointer to member. If the conversion throws, the member keeps
            // its old value.
            owner.*f.field = convert(value);
            return true;
        }
    }
    // False lets the caller try its own chain of keys for anything the table does not hold.
    return false;
}

// Reads keyword lines until "}", handing each other keyword to the function.
template <typename Apply> void ReadKeywordsUntilClose(TQuestionnaireReader &reader, Apply apply)
{
    for (;;) {
        // A line that is no keyword comes back as Tok::None and is still handed to the function.
        // Each caller ignores the tokens it does not handle, such as "{" (Tok::Open).
        const int token = reader.ReadToken();
        if (token == Tok::Close)
            return;
        apply(token);
    }
}

// Creates the item on the heap with the given constructor arguments and returns a reference to it.
// The reference stays valid when later push_backs make the vector reallocate, because only the
// owning pointers move.
template <typename Item, typename... Args>
Item &Append(std::vector<std::unique_ptr<Item>> &list, Args &&...args)
{
    list.push_back(std::make_unique<Item>(std::forward<Args>(args)...));
    return *list.back();
}

// Returns false for a key that is not a font key. The callers in this file ignore that result, so
// an unknown key simply has no effect.
bool ReadFontProperty(TFuente &font, const QString &key, const QString &value)
{
    if (key == QLatin1String("FONTNAME"))
        font.Name = value;
    else if (key == QLatin1String("FONTCOLOR"))
        font.Color = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("FONTSIZE"))
        font.Size = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("FONTSTYLE"))
        font.Style = ApplyFontStyle(font.Style, value);
    else
        return false;
    return true;
}

// Decodes a picture's bytes by its kind; throws when they hold no picture of that kind.
void DecodePicture(TImagen &image, const QByteArray &bytes)
{
    // Only kinds 0, 1 and 2 are accepted, and the number is cast to vexaldrin::PictureKind as it
    // is.
    if (image.Tipo < 0 || image.Tipo > 2)
        throw EQuestionnaireError(QStringLiteral("Tipo de imagen desconocido"));
    int width = 0;
    int height = 0;
    // The decoder reports the picture's width and height through the two out parameters.
    if (!vexaldrin::CurrentPictureDecoder().Decode(bytes, vexaldrin::PictureKind(image.Tipo),
                                                   width, height))
        throw EQuestionnaireError(QStringLiteral("Imagen no válida"));
    // The image is changed only after a successful decode. When decoding throws, the image keeps
    // its previous picture and size.
    image.Picture = bytes;
    image.PictureWidth = width;
    image.PictureHeight = height;
}

} // namespace

// ---- the line reader --------------------------------------------------------------------------

TQuestionnaireReader::TQuestionnaireReader(const QString &fileName)
    : m_lines(fileName, QuestionnaireLimits::MaxLineCharacters)
{
    // The file must open, and its size is then checked before any line is read, so an oversized
    // file fails without being scanned.
    if (!m_lines.IsOpen())
        throw EQuestionnaireError(m_lines.ErrorString());
    if (m_lines.Size() > QuestionnaireLimits::MaxFileBytes)
        throw EQuestionnaireError(QStringLiteral("Fichero demasiado grande"));
}

QString TQuestionnaireReader::ReadLine()
{
    QString line;
    // The two failures differ only in their message: either a line passed
    // QuestionnaireLimits::MaxLineCharacters, or the input ran out.
    if (!m_lines.ReadLine(line))
        throw EQuestionnaireError(m_lines.TooLong() ? QStringLiteral("Línea demasiado larga")
                                                    : QStringLiteral("Fin de fichero inesperado"));
    return line;
}

void TQuestionnaireReader::SkipLineIfAny()
{
    QString line;
    // The result of the read is ignored, so neither the end of the file nor a too-long line throws
    // here.
    m_lines.ReadLine(line);
}

int TQuestionnaireReader::ReadToken()
{
    // Blanks are trimmed and letters are upper-cased first, so " studi " matches "STUDI".
    const QString word = vexaldrin::UpperAsciiLetters(TrimBlanks(ReadLine()));
    for (std::size_t i = 0; i < Keywords.size(); ++i) {
        // Each word is compared against the whole table on every call, and the first match wins.
        if (word == QLatin1String(Keywords[i]))
            return int(i) + 1;
    }
    return Tok::None;
}

void TQuestionnaireReader::ReadProperty(QString &key, QString &value)
{
    const QString line = ReadLine();
    // Only the first "=" splits the line. "A=b=c" gives key "A" and value "b=c".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        key.clear();
        // A line with no "=" becomes an empty key with the whole line as its value.
        value = line;
    } else {
        key = line.left(equals);
        value = line.mid(equals + 1);
    }
    // "#" is how the format writes an empty part. "NOMBRE=#" gives key "NOMBRE" and an empty
    // value.
    if (key == QLatin1String("#"))
        key.clear();
    if (value == QLatin1String("#"))
        value.clear();
}

std::int32_t TQuestionnaireReader::ToInt(const QString &value)
{
    int number = 0;
    // The offending text is quoted in the message.
    if (!vexaldrin::TryStrToInt(value, number))
        throw EQuestionnaireError(QStringLiteral("'%1' no es un valor entero válido").arg(value));
    return number;
}

double TQuestionnaireReader::ToReal(const QString &value)
{
    double number = 0;
    if (!vexaldrin::TryStrToFloat(value, number))
        throw EQuestionnaireError(QStringLiteral("'%1' no es un valor real válido").arg(value));
    return number;
}

void TQuestionnaireReader::GatherHex(QString &gathered, const QString &value)
{
    // The limit is checked before appending, against the total digit count. 2 × MaxEmbeddedBytes
    // digits hold that many bytes, and the extra 1 allows one odd trailing digit, which HexToBytes
    // drops.
    if (gathered.size() + value.size() > 2 * QuestionnaireLimits::MaxEmbeddedBytes + 1)
        throw EQuestionnaireError(QStringLiteral("Datos incluidos demasiado grandes"));
    gathered += value;
}

QByteArray TQuestionnaireReader::HexToBytes(const QString &digits)
{
    // Only digits and upper-case A to F are accepted. A lower-case letter, a blank or any other
    // character throws.
    const auto digitValue = [](QChar c) -> int {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode() - '0';
        if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            return c.unicode() - 'A' + 10;
        throw EQuestionnaireError(QStringLiteral("Datos hexadecimales no válidos"));
    };
    QByteArray bytes;
    // Two digits make one byte, so half the digit count is reserved.
    bytes.reserve(digits.size() / 2);
    // The loop stops while a pair is still complete. For "0A1", i = 0 gives 0 × 16 + 10 = byte 10,
    // then i = 2 fails 3 < 3, so the lone "1" is dropped.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        bytes.append(char(digitValue(digits[i]) * 16 + digitValue(digits[i + 1])));
    return bytes;
}

std::uint8_t ApplyFontStyle(std::uint8_t style, const QString &value)
{
    // Each word is found as a substring anywhere in the value, and NORMAL is tested first. "NORMAL
    // BOLD" therefore clears the bits and then sets Bold, while "BOLD NORMAL" gives the same
    // result.
    if (value.contains(QLatin1String("NORMAL")))
        style = 0;
    if (value.contains(QLatin1String("BOLD")))
        style |= FontStyle::Bold;
    if (value.contains(QLatin1String("ITALIC")))
        style |= FontStyle::Italic;
    if (value.contains(QLatin1String("SUBRA")))
        style |= FontStyle::Underline;
    if (value.contains(QLatin1String("RAYA")))
        style |= FontStyle::Strikeout;
    return style;
}

// ---- rule items -------------------------------------------------------------------------------

void TExpComp::LoadFromText(TQuestionnaireReader &reader)
{
    // The block holds two property sections, each closed by FIN. The first goes to ReadProperty
    // for keys of this item's kind; the second is the expression.
    reader.SkipLine(); // "{"
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        ReadProperty(key, value);
    });
    // The expression part comes after the first FIN. ReadFile also calls it alone for a quota
    // block.
    ReadExpressionPart(reader);
    reader.SkipLine(); // "}"
}

// Accepts no key. Keys in the first section that no override takes are simply dropped.
bool TExpComp::ReadProperty(const QString &, const QString &)
{
    return false;
}

void TExpComp::ReadExpressionPart(TQuestionnaireReader &reader)
{
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        // CODIGO lines are joined, each followed by "\r". Two lines "a" and "b" give "a\rb\r".
        // CONDICION and DESCRIPCION keep only their last value, and other keys are ignored.
        if (key == QLatin1String("CODIGO"))
            Codigo += value + QLatin1Char('\r');
        else if (key == QLatin1String("CONDICION"))
            Condicion = value;
        else if (key == QLatin1String("DESCRIPCION"))
            Descripcion = value;
    });
}

// ANTES is true only for the exact text "True"; any other value gives false.
bool TOperaCond::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("ACTION"))
        Action = value;
    else if (key == QLatin1String("PARAM"))
        Param = value;
    else if (key == QLatin1String("ANTES"))
        Antes = TQuestionnaireReader::ToFlag(value);
    else
        return false;
    return true;
}

bool TControlQue::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("ACCION"))
        Accion = value;
    else if (key == QLatin1String("MENSAJE"))
        Mensaje = value;
    else
        return false;
    return true;
}

bool TFiltroQue::ReadProperty(const QString &key, const QString &value)
{
    // Only NOMVAR is taken; a later NOMVAR line replaces an earlier one.
    if (key != QLatin1String("NOMVAR"))
        return false;
    NomVar = value;
    return true;
}

bool TCodigoQue::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("NOMCOD"))
        NomCod = value;
    else if (key == QLatin1String("DEFCOD"))
        DefCod = value;
    else
        return false;
    return true;
}

bool TValDefQue::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("VALDEF"))
        ValDef = value;
    else if (key == QLatin1String("SISTEMA"))
        Sistema = TQuestionnaireReader::ToFlag(value);
    else
        return false;
    return true;
}

bool TRefTabQue::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("NOMCODREF"))
        NomCodRef = value;
    else if (key == QLatin1String("DEFCODREF"))
        DefCodRef = value;
    else if (key == QLatin1String("CONDSQLCODREF"))
        CondSqlCodRef = value;
    else if (key == QLatin1String("SISTEMA"))
        Sistema = TQuestionnaireReader::ToFlag(value);
    else
        return false;
    return true;
}

// ---- visual items -----------------------------------------------------------------------------

void TVisualComp::LoadFromText(TQuestionnaireReader &reader)
{
    // The block is the shared visual section, then this item's own section, then the closing "}".
    // The derived LoadFromText methods below repeat the first two steps and add their own nested
    // blocks.
    reader.SkipLine(); // "{"
    ReadVisualPart(reader);
    ReadOwnProperties(reader);
    reader.SkipLine(); // "}"
}

void TVisualComp::ReadVisualPart(TQuestionnaireReader &reader)
{
    // The line after "{" is passed over without being checked to be VISCOMP.
    reader.SkipLine(); // "VISCOMP"
    // Keys not listed here go to ReadFontProperty, which ignores anything that is not a font key.
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        if (key == QLatin1String("NOMBRE"))
            Nombre = value;
        else if (key == QLatin1String("POSX"))
            PosX = TQuestionnaireReader::ToReal(value);
        else if (key == QLatin1String("POSY"))
            PosY = TQuestionnaireReader::ToReal(value);
        else if (key == QLatin1String("LONGX"))
            LongX = TQuestionnaireReader::ToReal(value);
        else if (key == QLatin1String("LONGY"))
            LongY = TQuestionnaireReader::ToReal(value);
        else if (key == QLatin1String("VISIBLE"))
            Visible = TQuestionnaireReader::ToFlag(value);
        else
            ReadFontProperty(Font, key, value);
    });
    // After FIN, keyword lines follow until "}". Each OPECOND starts a nested condition block, and
    // other keywords are passed over.
    ReadKeywordsUntilClose(reader, [this, &reader](int token) {
        if (token == Tok::OpeCond)
            Append(Operations).LoadFromText(reader);
    });
}

void TVisualComp::ReadOwnProperties(TQuestionnaireReader &reader)
{
    // ReadProperty answers for the keys of this object's kind. FinishOwnProperties then runs once
    // the whole section is in, so it can act on values whose lines came in any order.
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        ReadProperty(key, value);
    });
    FinishOwnProperties(reader);
}

// Accepts no key, leaving nothing but the hook to do.
bool TVisualComp::ReadProperty(const QString &, const QString &)
{
    return false;
}

bool TTexto::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("TEXTO"))
        Texto = value;
    else if (key == QLatin1String("REFERENCIA"))
        Referencia = value;
    else if (key == QLatin1String("NUMTEX"))
        NumTex = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("NUMPRE"))
        NumPre = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("NUMPAG"))
        NumPag = TQuestionnaireReader::ToInt(value);
    else
        return false;
    return true;
}

bool TImagen::ReadProperty(const QString &key, const QString &value)
{
    using R = TQuestionnaireReader;
    // The three flags use the exact "True" test.
    if (key == QLatin1String("AJUST"))
        Ajust = R::ToFlag(value);
    else if (key == QLatin1String("EXTERNA"))
        Externa = R::ToFlag(value);
    else if (key == QLatin1String("TRANSP"))
        Transp = R::ToFlag(value);
    else if (key == QLatin1String("FICHERO"))
        Fichero = value;
    else if (key == QLatin1String("VALOR"))
        Valor = value;
    else if (key == QLatin1String("VARIABLE"))
        Variable = value;
    else if (key == QLatin1String("IMATAMX") || key == QLatin1String("IMATAMY")) {
        // Each side must be between 0 and QuestionnaireLimits::MaxPictureSide; a value outside
        // that range fails the load.
        const std::int32_t side = R::ToInt(value);
        if (side < 0 || side > QuestionnaireLimits::MaxPictureSide)
            throw EQuestionnaireError(QStringLiteral("Tamaño de imagen fuera de límites"));
        (key == QLatin1String("IMATAMX") ? PictureWidth : PictureHeight) = side;
    } else if (key == QLatin1String("IMAGEN"))
        R::GatherHex(m_hexData, value);
    else if (key == QLatin1String("NUMIMG"))
        NumImg = R::ToInt(value);
    else if (key == QLatin1String("NUMPAG"))
        NumPag = R::ToInt(value);
    else if (key == QLatin1String("NUMPRE"))
        NumPre = R::ToInt(value);
    else if (key == QLatin1String("TIPO"))
        Tipo = R::ToInt(value);
    else
        return false;
    return true;
}

void TImagen::FinishOwnProperties(TQuestionnaireReader &)
{
    // Embedded data is decoded first and the gathered digits are then released.
    if (!m_hexData.isEmpty()) {
        DecodePicture(*this, TQuestionnaireReader::HexToBytes(m_hexData));
        m_hexData.clear();
    }
    // When EXTERNA is set, a readable file replaces any embedded picture. A path that resolves to
    // nothing, or to no regular file, leaves the embedded picture as it was.
    if (!Externa)
        return;
    const QString path = QuestionnaireMediaPath(Fichero);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    // A file larger than QuestionnaireLimits::MaxEmbeddedBytes, or one that cannot be opened,
    // fails the load instead of being skipped.
    if (!file.open(QIODevice::ReadOnly) || file.size() > QuestionnaireLimits::MaxEmbeddedBytes)
        throw EQuestionnaireError(QStringLiteral("No se puede leer la imagen: %1").arg(Fichero));
    // The file's bytes are decoded with the same kind check as embedded data.
    DecodePicture(*this, file.readAll());
}

bool TBoton::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("TEXTO"))
        Texto = value;
    else if (key == QLatin1String("VALOR"))
        Valor = value;
    else if (key == QLatin1String("VARIABLE"))
        Variable = value;
    else if (key == QLatin1String("NUMBOT"))
        NumBot = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("NUMPRE"))
        NumPre = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("NUMPAG"))
        NumPag = TQuestionnaireReader::ToInt(value);
    else
        return false;
    return true;
}

bool TSonido::ReadProperty(const QString &key, const QString &value)
{
    if (key == QLatin1String("FICHERO"))
        Fichero = value;
    else if (key == QLatin1String("DESCRI"))
        Descri = value;
    else if (key == QLatin1String("AUTOPLAY"))
        AutoPlay = TQuestionnaireReader::ToUpperFlag(value);
    else if (key == QLatin1String("REPEAT"))
        Repeat = TQuestionnaireReader::ToUpperFlag(value);
    else if (key == QLatin1String("NUMSON"))
        NumSon = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("NUMPAG"))
        NumPag = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("NUMPRE"))
        NumPre = TQuestionnaireReader::ToInt(value);
    else
        return false;
    return true;
}

void TSonido::FinishOwnProperties(TQuestionnaireReader &)
{
    // Resolves the file name once the section is read; the resolved path replaces the name that
    // was read.
    Fichero = QuestionnaireMediaPath(Fichero);
}

bool TVideo::ReadProperty(const QString &key, const QString &value)
{
    // NUMSON is refused here, so a video never takes the sound number that TSonido::ReadProperty
    // would store.
    if (key == QLatin1String("NUMSON"))
        return false;
    if (key == QLatin1String("NUMVID"))
        NumVid = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("WINDOW"))
        Window = TQuestionnaireReader::ToUpperFlag(value);
    else
        return TSonido::ReadProperty(key, value);
    return true;
}

void TVariableQue::LoadFromText(TQuestionnaireReader &reader)
{
    reader.SkipLine(); // "{"
    ReadVisualPart(reader);
    ReadOwnProperties(reader);
    // The "}" that ends this loop is the variable's own closing line, so no separate SkipLine
    // follows, unlike TVisualComp::LoadFromText.
    ReadKeywordsUntilClose(reader, [this, &reader](int token) {
        switch (token) {
        case Tok::Code: Append(Codes).LoadFromText(reader); break;
        case Tok::Jump: Append(Jumps).LoadFromText(reader); break;
        case Tok::Filter: Append(Filters).LoadFromText(reader); break;
        case Tok::Control: Append(Controls).LoadFromText(reader); break;
        case Tok::ValDef: Append(DefaultValues).LoadFromText(reader); break;
        case Tok::RefTab: Append(ReferenceTables).LoadFromText(reader); break;
        default: break;
        }
    });
}

bool TVariableQue::ReadProperty(const QString &key, const QString &value)
{
    using R = TQuestionnaireReader;
    // The integer keys are tried first through the table; each failing conversion throws.
    static constexpr TKeyedField<TVariableQue, std::int32_t> IntFields[] = {
        {"TAMCAM", &TVariableQue::TamCam},       {"LON1", &TVariableQue::Lon1},
        {"LON2", &TVariableQue::Lon2},           {"MAX", &TVariableQue::Max},
        {"MIN", &TVariableQue::Min},             {"METODO", &TVariableQue::Metodo},
        {"SUBMETODO", &TVariableQue::SubMetodo}, {"ORDEN", &TVariableQue::Orden},
        {"NUMVARI", &TVariableQue::NumVari},     {"NUMPRE", &TVariableQue::NumPre},
        {"NUMPAG", &TVariableQue::NumPag},       {"CUOTAS", &TVariableQue::Cuotas},
        {"BATERIA", &TVariableQue::Bateria}};
    if (ReadKeyedField(*this, IntFields, key, value, &R::ToInt))
        return true;
    // A VALDEF property adds a new default value to the same list as a VALDEF block. Several
    // VALDEF lines add several entries.
    if (key == QLatin1String("NOMVAR"))
        NomVar = value;
    else if (key == QLatin1String("TEXEXT"))
        TexExt = value;
    else if (key == QLatin1String("VALINTRO"))
        ValIntro = value;
    else if (key == QLatin1String("VALORES"))
        Valores = value;
    else if (key == QLatin1String("REFCODNOM"))
        RefCodNom = value;
    else if (key == QLatin1String("REFCODDEF"))
        RefCodDef = value;
    else if (key == QLatin1String("VARCOD"))
        VarCod = value;
    else if (key == QLatin1String("TYPE"))
        Type = QuestionnaireTypeCode(value);
    else if (key == QLatin1String("SENSON"))
        SenSon = R::ToFlag(value);
    else if (key == QLatin1String("AUTO"))
        Auto = R::ToFlag(value);
    else if (key == QLatin1String("NEED"))
        Need = R::ToFlag(value);
    else if (key == QLatin1String("VALDEF"))
        Append(DefaultValues).ValDef = value;
    else
        return false;
    return true;
}

void TPregunta::LoadFromText(TQuestionnaireReader &reader)
{
    reader.SkipLine(); // "{"
    ReadVisualPart(reader);
    ReadOwnProperties(reader);
    ReadKeywordsUntilClose(reader, [this, &reader](int token) {
        switch (token) {
        case Tok::Text: Append(Texts).LoadFromText(reader); break;
        case Tok::Button: Append(Buttons).LoadFromText(reader); break;
        case Tok::Image: Append(Images).LoadFromText(reader); break;
        case Tok::Sound: Append(Sounds).LoadFromText(reader); break;
        case Tok::Video: Append(Videos).LoadFromText(reader); break;
        // VAR is followed by one property line whose value names a variable; its key is ignored.
        // ReadFile reads every variable before the pages, so the lookup by name sees all of them.
        case Tok::Var: {
            QString key;
            QString name;
            reader.ReadProperty(key, name);
            // The question stores the variable's index, not its name.
            VariableRefs.push_back(IndexOfQuestionnaireVariable(name));
            break;
        }
        default: break;
        }
    });
}

bool TPregunta::ReadProperty(const QString &key, const QString &value)
{
    using R = TQuestionnaireReader;
    if (key == QLatin1String("NUMPRE"))
        NumPre = R::ToInt(value);
    else if (key == QLatin1String("NUMPRE2"))
        NumPre2 = R::ToInt(value);
    else if (key == QLatin1String("NUMPAG"))
        NumPag = R::ToInt(value);
    else if (key == QLatin1String("COLOR"))
        Color = R::ToInt(value);
    else if (key == QLatin1String("NOMPRE"))
        NomPre = value;
    else if (key == QLatin1String("FRASE"))
        Frase = value;
    else if (key == QLatin1String("FRAME"))
        Frame = R::ToFlag(value);
    else if (key == QLatin1String("VOZ"))
        Voz = R::ToFlag(value);
    else if (key == QLatin1String("SONIDO"))
        Sonido = R::ToFlag(value);
    else if (key == QLatin1String("WAVE"))
        R::GatherHex(m_waveHex, value);
    else
        return false;
    return true;
}

void TPregunta::FinishOwnProperties(TQuestionnaireReader &)
{
    // The sound bytes are stored as they are, with no decoding or kind check.
    if (m_waveHex.isEmpty())
        return;
    Wave = TQuestionnaireReader::HexToBytes(m_waveHex);
    m_waveHex.clear();
}

void TPagina::LoadFromText(TQuestionnaireReader &reader)
{
    reader.SkipLine(); // "{"
    ReadVisualPart(reader);
    // A page has no own-properties section: after the visual part come only QUEST blocks until
    // "}".
    const TEstudioQue *owner = Questionnaire();
    ReadKeywordsUntilClose(reader, [this, &reader, owner](int token) {
        if (token != Tok::Quest)
            return;
        // Each question starts from the questionnaire's font, question number and colour. These
        // were set by the QUESTIONS properties, which ReadFile reads before the pages. Without an
        // owner it starts from no font, 0 and 0xC0C0C0.
        Append(Questions, owner ? &owner->Font : nullptr, owner ? owner->NumPre : 0,
               owner ? owner->Color : 0xC0C0C0)
            .LoadFromText(reader);
    });
}

// ---- other items ------------------------------------------------------------------------------

void TTablaBD::LoadFromText(TQuestionnaireReader &reader)
{
    using R = TQuestionnaireReader;
    reader.SkipLine(); // "{"
    // This counts the REGISTER lines, and each one is written to the row of that number.
    int registerLines = 0;
    ReadPropertiesUntilFin(reader, [this, &registerLines](const QString &key,
                                                          const QString &value) {
        if (key == QLatin1String("NOMBRE"))
            Nombre = value;
        else if (key == QLatin1String("TAMX")) {
            // Both limits are checked before the table is resized, so a bad value fails the load
            // before any memory is taken.
            const std::int32_t columns = R::ToInt(value);
            if (columns < 0 || columns > QuestionnaireLimits::MaxTableColumns)
                throw EQuestionnaireError(QStringLiteral("Número de columnas fuera de límites"));
            SetColCount(columns);
        } else if (key == QLatin1String("TAMY")) {
            const std::int32_t rows = R::ToInt(value);
            if (rows < 0 || rows > QuestionnaireLimits::MaxTableRows)
                throw EQuestionnaireError(QStringLiteral("Número de filas fuera de límites"));
            SetRowCount(rows);
        } else if (key == QLatin1String("FIXTAMX"))
            FixedCols = R::ToInt(value);
        else if (key == QLatin1String("FIXTAMY"))
            FixedRows = R::ToInt(value);
        else if (key == QLatin1String("EXTERNA"))
            Externa = R::ToFlag(value);
        else if (key == QLatin1String("REGISTER")) {
            const int row = registerLines++;
            // More REGISTER lines than TAMY rows grow the table one row at a time, up to
            // QuestionnaireLimits::MaxTableRows.
            if (row >= RowCount()) {
                if (row >= QuestionnaireLimits::MaxTableRows)
                    throw EQuestionnaireError(QStringLiteral("Número de filas fuera de límites"));
                SetRowCount(RowCount() + 1);
            }
            // Each piece a TAB ends is the next cell; text after the last TAB is not stored.
            int column = 0;
            qsizetype start = 0;
            // For "a\tb\tc", the cells get "a" and "b", and "c" is dropped. A line with no TAB
            // fills no cell but still uses up its row.
            for (qsizetype tab = value.indexOf(QLatin1Char('\t')); tab >= 0;
                 tab = value.indexOf(QLatin1Char('\t'), start)) {
                SetCell(column++, row, value.mid(start, tab - start));
                start = tab + 1;
            }
        }
    });
    // An external table keeps its declared size. With 3 REGISTER lines, DataRows is 4.
    if (Externa) {
        DataRows = registerLines + 1;
    } else {
        // An internal table is cut to the rows actually read: TAMY=5 with 3 REGISTER lines leaves
        // 3 rows and DataRows 3.
        if (RowCount() > registerLines)
            SetRowCount(registerLines);
        DataRows = RowCount();
    }
    reader.SkipLine(); // "}"
}

void TListaCadenas::LoadFromText(TQuestionnaireReader &reader)
{
    reader.SkipLine(); // "{"
    // Every STRING line appends in file order; NAME keeps its last value, and other keys are
    // ignored.
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        if (key == QLatin1String("NAME"))
            Name = value;
        else if (key == QLatin1String("STRING"))
            Strings.append(value);
    });
    reader.SkipLine(); // "}"
}

void TListPreg::LoadFromText(TQuestionnaireReader &reader)
{
    using R = TQuestionnaireReader;
    reader.SkipLine(); // "{"
    // Unknown keys are ignored. A repeated key keeps the last value.
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        if (key == QLatin1String("NOMBRE"))
            Nombre = value;
        else if (key == QLatin1String("PREINI"))
            PreIni = R::ToInt(value);
        else if (key == QLatin1String("PREFIN"))
            PreFin = R::ToInt(value);
        else if (key == QLatin1String("METODO"))
            Metodo = R::ToInt(value);
        else if (key == QLatin1String("NUMPRE"))
            NumPre = R::ToInt(value);
    });
    reader.SkipLine(); // "}"
}

void TBateria::LoadFromText(TQuestionnaireReader &reader)
{
    using R = TQuestionnaireReader;
    reader.SkipLine(); // "{"
    ReadPropertiesUntilFin(reader, [this](const QString &key, const QString &value) {
        static constexpr TKeyedField<TBateria, std::int32_t> IntFields[] = {
            {"NUMBAT", &TBateria::NumBat}, {"NUMFIL", &TBateria::NumFil},
            {"NUMCOL", &TBateria::NumCol}, {"FORMAT", &TBateria::Format},
            {"FORIMP", &TBateria::ForImp}, {"SALIDA", &TBateria::Salida},
            {"DISTRI", &TBateria::Distri}};
        // After the integer table, VARPRI, VARSEC and TEXSEC collect every line in order, while
        // TEXPRI keeps only its last value.
        if (ReadKeyedField(*this, IntFields, key, value, &R::ToInt))
            return;
        if (key == QLatin1String("VARPRI"))
            VarPri.append(value);
        else if (key == QLatin1String("VARSEC"))
            VarSec.append(value);
        else if (key == QLatin1String("TEXSEC"))
            TexSec.append(value);
        else if (key == QLatin1String("TEXPRI"))
            TexPri = value;
    });
    reader.SkipLine(); // "}"
}

// ---- the whole file ---------------------------------------------------------------------------

bool TEstudioQue::LoadFromFile(const QString &fileName, bool withProperties)
{
    // The folder is set before reading begins, so any lookup of a file name made while loading
    // sees this file's directory.
    SetQuestionnaireFolder(QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
    // Any failure in the three caught kinds turns into false. What was appended before the failure
    // stays in this object. Exceptions of other kinds pass through to the caller.
    try {
        TQuestionnaireReader reader(fileName);
        ReadFile(reader, withProperties);
        return true;
    } catch (const EQuestionnaireError &) {
        return false;
    } catch (const EConvertError &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void TEstudioQue::ReadFile(TQuestionnaireReader &reader, bool withProperties)
{
    // The file must begin with STUDI, "{", DEFINE, "{"; only the two keywords are checked, and the
    // brace lines are skipped unseen.
    if (reader.ReadToken() != Tok::Studi)
        throw EQuestionnaireError(QStringLiteral("Falta STUDI"));
    reader.SkipLine(); // "{"
    if (reader.ReadToken() != Tok::Define)
        throw EQuestionnaireError(QStringLiteral("Falta DEFINE"));
    reader.SkipLine(); // "{"
    // DEFINE properties are always read up to FIN, and stored only when withProperties is set. A
    // bad value here throws and fails the whole load, unlike the QUESTIONS section.
    ReadPropertiesUntilFin(reader, [this, withProperties](const QString &key,
                                                          const QString &value) {
        if (withProperties)
            ReadDefineProperty(key, value);
    });

    int token = reader.ReadToken();
    // VAR blocks follow DEFINE's FIN. The first line that is not VAR ends them and is not
    // otherwise checked.
    while (token == Tok::Var) {
        // The count is checked before each append, so at most QuestionnaireLimits::MaxVariables
        // variables are read.
        if (QuestionnaireVariableCount() >= QuestionnaireLimits::MaxVariables)
            throw EQuestionnaireError(QStringLiteral("Demasiadas variables"));
        AppendQuestionnaireVariable().LoadFromText(reader);
        token = reader.ReadToken();
    }
    // The line after the one that ended the variables must be QUESTIONS.
    if (reader.ReadToken() != Tok::Questions)
        throw EQuestionnaireError(QStringLiteral("Falta QUESTIONS"));
    reader.SkipLine(); // "{"
    ReadPropertiesUntilFin(reader, [this, withProperties](const QString &key,
                                                          const QString &value) {
        if (!withProperties)
            return;
        // A value that does not convert leaves only its own property as it was.
        try {
            ReadQuestionsProperty(key, value);
        } catch (const EQuestionnaireError &) {
        } catch (const EConvertError &) {
        }
    });

    token = reader.ReadToken();
    // The sections after QUESTIONS are read in a fixed order: PAGE, LISTPREG, TABLE, CUOTA,
    // CONTROL, BATERY, LISTCAD. A loop runs only while its keyword repeats, so a section that
    // comes after a later one is never read as that section.
    for (; token == Tok::Page; token = reader.ReadToken()) {
        TPagina &page = Append(Pages, &Font);
        page.LoadFromText(reader);
        // TotalQuestions adds up the questions of every page, counted after each page is loaded.
        TotalQuestions += int(page.Questions.size());
    }
    for (; token == Tok::ListPreg; token = reader.ReadToken())
        Append(QuestionLists).LoadFromText(reader);
    for (; token == Tok::Table; token = reader.ReadToken())
        Append(Tables).LoadFromText(reader);
    for (; token == Tok::Cuota; token = reader.ReadToken()) {
        TExpComp &quota = Append(Quotas);
        // A quota has no first property section: the expression's properties come straight after
        // "{" and end at their FIN.
        reader.SkipLine(); // "{"
        quota.ReadExpressionPart(reader); // a quota holds only the expression part
        reader.SkipLine(); // "}"
        // Each quota adds one empty name and one empty text, so the three lists grow together.
        QuotaNames.append(QString());
        QuotaTexts.append(QString());
    }
    for (; token == Tok::Control; token = reader.ReadToken())
        Append(Controls).LoadFromText(reader);
    for (; token == Tok::Batery; token = reader.ReadToken())
        Append(Batteries).LoadFromText(reader);
    for (; token == Tok::ListCad; token = reader.ReadToken())
        Append(StringLists).LoadFromText(reader);
    // The closing lines; a file that ends before them has lost nothing.
    reader.SkipLineIfAny();
    // The line that ended the LISTCAD loop has already been read, and these two reads take the
    // next two lines unseen.
    reader.SkipLineIfAny();
}

void TEstudioQue::ReadDefineProperty(const QString &key, const QString &value)
{
    // COLOR and the font keys share one DEFINE section. Unknown keys are ignored.
    if (key == QLatin1String("COLOR"))
        Color = TQuestionnaireReader::ToInt(value);
    else if (key == QLatin1String("VERSION"))
        Version = value;
    else if (key == QLatin1String("FONTSTYLE"))
        Font.Style = ApplyFontStyle(0, value);
    else
        ReadFontProperty(Font, key, value);
}

void TEstudioQue::ReadQuestionsProperty(const QString &key, const QString &value)
{
    using R = TQuestionnaireReader;
    // The tables are tried in order: integers, then "True" flags, then reals, then the string
    // keys. A key is taken by the first place that knows it.
    static constexpr TKeyedField<TEstudioQue, std::int32_t> IntFields[] = {
        {"MODE", &TEstudioQue::Mode},           {"NUMPRE", &TEstudioQue::NumPre},
        {"NUMTEX", &TEstudioQue::NumTex},       {"NUMBUT", &TEstudioQue::NumBut},
        {"NUMIMG", &TEstudioQue::NumImg},       {"NUMBAT", &TEstudioQue::NumBat},
        {"ID", &TEstudioQue::Id},               {"LONGX", &TEstudioQue::LongX},
        {"LONGY", &TEstudioQue::LongY},         {"INIPANFIJ", &TEstudioQue::IniPanFij},
        {"FINPANFIJ", &TEstudioQue::FinPanFij}};
    if (ReadKeyedField(*this, IntFields, key, value, &R::ToInt))
        return;
    static constexpr TKeyedField<TEstudioQue, bool> FlagFields[] = {
        {"FIXSIZE", &TEstudioQue::FixSize}, {"SOUND", &TEstudioQue::Sound},
        {"MARCOS", &TEstudioQue::Marcos},   {"SEPPAG", &TEstudioQue::SepPag},
        {"CUOTAS", &TEstudioQue::Cuotas}};
    if (ReadKeyedField(*this, FlagFields, key, value, &R::ToFlag))
        return;
    static constexpr TKeyedField<TEstudioQue, double> RealFields[] = {
        {"MARGIZQ", &TEstudioQue::MargIzq}, {"MARGDER", &TEstudioQue::MargDer},
        {"MARGSUP", &TEstudioQue::MargSup}, {"MARGINF", &TEstudioQue::MargInf}};
    if (ReadKeyedField(*this, RealFields, key, value, &R::ToReal))
        return;
    if (key == QLatin1String("NOMEST"))
        NomEst = value;
    else if (key == QLatin1String("CODIG"))
        Codig = value;
    else if (key == QLatin1String("CLAVE"))
        Clave = value;
    else if (key == QLatin1String("VALDEF"))
        ValDef = value;
    else if (key == QLatin1String("VALINTRO"))
        ValIntro = value;
    else if (key == QLatin1String("TYPE")) {
        // TYPE maps CAPI, HAPI and WAPI to 0, 1 and 2. Any other text leaves Type as it was.
        static const char *const Types[] = {"CAPI", "HAPI", "WAPI"};
        for (int i = 0; i < 3; ++i) {
            if (value == QLatin1String(Types[i]))
                Type = i;
        }
    } else if (key == QLatin1String("DATE")) {
        // The date text is converted by vexaldrin::StrToDateTime. If it throws, the catch in
        // ReadFile leaves Date unchanged.
        Date = vexaldrin::StrToDateTime(value);
    }
}
