#include "platform/desk/process.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kv::desk::detail {

std::uint64_t processStartTime(pid_t pid)
{
    if (pid <= 0)
        return 0;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return 0;
    char buffer[1024];
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    // The command name may hold blanks and parentheses: fields are counted after the last ')'.
    const char* field = std::strrchr(buffer, ')');
    if (!field)
        return 0;
    ++field;
    // After ')' come field 3 (state) ... field 22 (starttime).
    for (int index = 3; index <= 22; ++index) {
        while (*field == ' ')
            ++field;
        if (*field == '\0')
            return 0;
        if (index == 3 && *field == 'Z')
            return 0;  // a zombie is gone for every purpose of the desktop
        if (index == 22)
            return std::strtoull(field, nullptr, 10);
        while (*field != ' ' && *field != '\0')
            ++field;
    }
    return 0;
}

bool processAlive(pid_t pid, std::uint64_t startTime)
{
    return startTime != 0 && processStartTime(pid) == startTime;
}

}  // namespace kv::desk::detail
