#pragma once

// The interface-language code as the settings keep it.

#include <QString>

// The interface-language code: the settings value "lang" of "Internes". "es" when it cannot be
// read; a missing or empty value is replaced by "es", which is also written back. The code names
// the folder of a language dictionary, so only 2 to 8 ASCII letters are taken; anything else
// reads as "es" and is left in the settings as it is. Errors are swallowed.
QString GetLanguageCode();
