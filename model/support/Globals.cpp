// The old file kind codes to and from variable kinds, and the program-wide values.

#include "model/support/Globals.h"

QString InstallDir;
bool CalcCentreMode = false;

std::uint8_t FileTypeToVarType(std::uint8_t fileType)
{
    // The high bit is dropped first, so 129 reads as 1. Several old codes fold into kind 3, so the
    // round trip is not exact: file 11 gives kind 3, which is written back as file 3.
    switch (fileType % 128) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: return fileType % 128;
    case 3:
    case 11:
    case 12:
    case 13: return 3;
    case 8: return 13;
    case 9: return 14;
    case 10: return 8;
    case 14: return 16;
    default: return 0;
    }
}

std::uint8_t VarTypeToFileType(std::uint8_t varType)
{
    // Kinds with no file code of their own share one: 10 is written as 3, 9 as 4, 11 as 6, 15 as
    // 7; unknown kinds give 0.
    switch (varType % 128) {
    case 1: return 1;
    case 2: return 2;
    case 3:
    case 10: return 3;
    case 4:
    case 9: return 4;
    case 5: return 5;
    case 6:
    case 11: return 6;
    case 7:
    case 15: return 7;
    case 8: return 10;
    case 13: return 8;
    case 14: return 9;
    case 16: return 14;
    default: return 0;
    }
}
