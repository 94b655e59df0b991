#pragma once

// The study's imports and exports: their format codes and the interview date rewriting they share.

#include <QString>

// Format codes of the study's imports and exports.
namespace InterchangeFormat {
inline constexpr std::uint8_t Questionnaire = 14;
inline constexpr std::uint8_t TabSeparated = 15;
} // namespace InterchangeFormat

// Writes an interview's date answer (day-month-year, or year first when the first part has
// three or more characters; "/" or "-" between the parts, blanks also separating) in the
// regional date order with the regional separator. A text of fewer than three parts stays.
QString RewriteInterviewDate(const QString &text);
