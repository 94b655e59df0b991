#pragma once

#include <QString>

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
// How the variable treats a value without a code (0 refused, 1 accepted, 2 added after asking).
int UndefinedCodeMode(const TVariable *variable);
// Adds the undefined values as codes: all of them as one code, or one code per item.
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
