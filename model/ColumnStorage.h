#pragma once

#include <cstddef>

// The capacity a column read from a file takes for its n records: room to grow, so that the
// first records appended or the first longer texts stored after an open never copy the whole
// column. Pages never touched cost no memory.
constexpr std::size_t WithGrowthHeadroom(std::size_t n)
{
    return n + n / 4 + 256;
}
