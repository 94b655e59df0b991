#pragma once

// What the entry and verification sessions share when they check a typed value: undefined codes,
// date and time completion, and the texts of failing rules.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

class TControl;
class TSalto;
class TVariable;

// What the entry and the verification sessions share when they check a value: which typed
// codes a variable lacks, how its codes are added, and the texts of failing controls and jumps.

// The empty text or the sign of a special answer ("&", "-", "+").
bool IsEmptyOrSign(const QString &text);

// The part of a typed value that has no code: the text of a categorical value, the uncoded
// items of a multiple response; nothing when every value has its code or the variable has no
// codes to check. `specialCodeTexts` also accepts the four special-answer codes of a
// categorical variable.
std::optional<QString> UndefinedCodeValues(const TVariable &variable, const QString &text,
                                           bool specialCodeTexts);
// The syntax of a keyed value (`IsValidValueText`); a date and time is read as its variable
// stores it: a date, a time, or a date, a blank and a time.
bool IsValidKeyedText(const QString &text, const TVariable *variable);
// How a form completes a typed date or time: the entry forms expand compact forms ("120504",
// "1230") and give a time its next separator as well; verification only waits for the rest of a
// date.
enum class TDateTimeKeying
{
    CompactFormsAndTimes,
    DatesOnly
};
// What a typed date or time needs before its syntax is checked.
enum class TDateTimeCompletion
{
    Whole,            // goes on to the syntax check
    WaitsForNextPart, // the text now ends with the separator of its next part ("12/", "12:")
    Refused,          // a time after a date that is not whole: refused as the syntax refuses
};
// Completes a date (value kind 6), time (7) or date and time (8) as the form keys it: "120504"
// becomes "12/05/2004", "1230" "12:30:00", and a date and time is its date and its time, each
// completed so, separated by a blank. A date and time waits for its whole date, as a date does:
// the cell would read a date without its year as one of the current year, and a time alone as a
// time of 30/12/1899. Other kinds, the empty text, "&" and "+" are whole as they are.
TDateTimeCompletion CompleteKeyedDateTime(QString &text, std::uint8_t valueKind,
                                          TDateTimeKeying keying);

// How the variable treats a value without a code (0 refused, 1 accepted, 2 added after asking).
int UndefinedCodeMode(const TVariable *variable);
// Adds the undefined values (items joined by ";") as codes: all of them as one code, its items
// joined by the list separator, or one code per item.
void AddUndefinedCodes(int variable, const QString &undefined, bool asOneCode);

// "El control número N: C\nde la variable V\nes incorrecto" and the jump's like text.
QString WrongControlText(int index, const TControl &control, const QString &name);
QString WrongJumpText(int index, const TSalto &jump, const QString &name);
// "Incorrecta variable de salto en el salto número N\nde la variable V".
QString WrongJumpTargetText(int index, const QString &name);
// "Se cumple el control número N: C\nde la variable V".
QString ControlHoldsText(int index, const TControl &control, const QString &name);
// "Se ha cumplido un filtro que finalizará con la entrevista", with the filter's message.
QString FilterEndsInterviewText(const TSalto &filter);

// The variable after `variable` that keying moves on to when no jump holds: the next one
// below the system-filled kinds, or else the next one that is not computed; `count` for none.
int NextKeyedVariable(int variable, int count, bool belowSystemFilled,
                      const std::function<std::uint8_t(int)> &valueKindOf);

// After a record's rows were written: the record order and the random number are given once,
// when the record is new (a column the append itself grew has its value already: an order would
// count twice); the recording date and time are those of the last store.
void StampSystemFilledVariables(int record, bool appended);

// The characters of the text that the study file cannot hold, each once, in the order they
// first appear; empty when the file holds the whole text.
QString CharactersTheStudyFileCannotHold(QStringView text);

// The error box's text for a text the study file cannot hold all of; empty when it can.
QString StudyFileRefusalText(QStringView text);
// Text about to be typed or pasted into a record value: true when the study file holds every
// character of it. Otherwise nothing of it may be written: the error box names the characters
// refused and why, and the result is false.
bool AcceptTextForStudyFile(QStringView text);
