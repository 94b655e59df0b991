#pragma once

// The study's interchange formats: its structure from a questionnaire (keyword text, or XML with
// interviews), and its records to and from tab-separated text.

#include <QString>

#include <cstdint>
#include <memory>

class TEstudi;
class TQuestionnaireScope;

// Format codes of the study's imports and exports.
namespace InterchangeFormat {
inline constexpr std::uint8_t Questionnaire = 14;
inline constexpr std::uint8_t TabSeparated = 15;
} // namespace InterchangeFormat

// A study's structure from a questionnaire in the keyword text format. The whole questionnaire
// is read first; the study is touched only by Build, which its caller runs on the emptied study.
class TQuestionnaireTextImport
{
public:
    TQuestionnaireTextImport();
    ~TQuestionnaireTextImport();
    TQuestionnaireTextImport(const TQuestionnaireTextImport &) = delete;
    TQuestionnaireTextImport &operator=(const TQuestionnaireTextImport &) = delete;

    // Reads the questionnaire file; false, with the reason shown, for a missing or refused file,
    // and false for a code other than the questionnaire text's.
    bool Read(std::uint8_t format, const QString &fileName);
    // Makes the questionnaire's variables, codes and rules in the emptied study.
    void Build(TEstudi &study);

private:
    // The questionnaire read, kept until the import is done.
    std::unique_ptr<TQuestionnaireScope> m_questionnaire;
};

// A study's structure and records from an XML file holding a questionnaire and its interviews.
// The file is checked whole and the questionnaire read first; Build, which its caller runs on
// the emptied study, makes the structure and reads the interviews as the file is read again.
class TXmlImport
{
public:
    TXmlImport();
    ~TXmlImport();
    TXmlImport(const TXmlImport &) = delete;
    TXmlImport &operator=(const TXmlImport &) = delete;

    // Checks the file and reads its questionnaire; false, with the reason shown, for a missing
    // or refused file.
    bool Read(const QString &fileName);
    void Build(TEstudi &study);

private:
    QString m_fileName;
    std::unique_ptr<TQuestionnaireScope> m_questionnaire;
    // -1 when the file holds no interviews.
    int m_interviewCount = -1;
};

// Writes a study's records as tab-separated text (code 15 only), values as shown; a failure is
// shown in an error box.
bool ExportTabSeparatedText(const TEstudi &study, std::uint8_t format, const QString &fileName);
// Appends the records of a tab-separated text file to a study (code 15; other codes do nothing
// and give true). A file that cannot be read to its end adds nothing.
bool ImportTabSeparatedText(TEstudi &study, const QString &fileName, std::uint8_t format);

// Writes an interview's date answer (day-month-year, or year first when the first part has
// three or more characters; "/" or "-" between the parts, blanks also separating) in the
// regional date order with the regional separator. A text of fewer than three parts stays.
QString RewriteInterviewDate(const QString &text);
