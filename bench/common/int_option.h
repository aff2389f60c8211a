#pragma once
// A whole-number option of a benchmark's command line ("--rounds 5"), at least `least`.

#include <algorithm>
#include <cstdlib>
#include <cstring>

inline int intOption(int argc, char** argv, const char* name, int fallback, int least = 1)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(least, std::atoi(argv[i + 1]));
    return fallback;
}
