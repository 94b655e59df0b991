#pragma once

// Study and interview files of the shapes that once took minutes or gigabytes to open: many
// variables of one name, many controls or codes on one variable, many variables, millions of
// empty interviews. The timing program opens them at two sizes; the fuzzers start from small
// ones. Each writer gives false when the file could not be written.

#include <QString>

// A "KVT1.0" file of that many categorical variables, every one named "A", without records.
bool WriteEqualNamesFile(const QString &path, int variables);
// A "KVT1.5" file of one numeric variable "V" with the values text "1_100" (and the control
// that text builds, as the program writes it) and that many controls "V" > k.
bool WriteManyControlsFile(const QString &path, int controls);
// That many categorical variables V1, V2, ... without records, as "KVT1.5" or "KVT4.0".
bool WriteDistinctVariablesFile(const QString &path, int variables, bool stream);
// One categorical variable with that many codes 1, 2, ..., as "KVT1.5" or "KVT4.0".
bool WriteManyCodesFile(const QString &path, int codes, bool stream);
// A "KVT1.5" file whose variables are a computed and a virtual one, with that many records
// (which hold no values).
bool WriteComputedOnlyFile(const QString &path, int records);
// An XML questionnaire of one categorical variable followed by that many empty interviews
// "<e/>".
bool WriteEmptyInterviewsXml(const QString &path, int interviews);
