/*
 * Scans the file line by line and returns at the first match, so a later duplicate of the key has
 * no effect. Each line starting with '[' sets the section flag anew, so a section may occur more
 * than once, and keys above the first header are skipped. A key with an empty value counts as
 * found and gives an empty string, not the fallback.
 */
#include "cast/session/ini_file.h"

#include <fstream>

namespace kvcast {

namespace {

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

std::string readIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view fallback, std::size_t maxLength)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::string(fallback);
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view text = line;
        // trim does not remove a UTF-8 byte order mark, which would hide a '[' at the start of the
        // first line.
        if (first && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        first = false;
        text = trim(text);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            // A header without ']' ends the current section and opens none.
            inSection = close != std::string_view::npos && equalsNoCase(trim(text.substr(1, close - 1)), section);
            continue;
        }
        const auto eq = text.find('=');
        if (!inSection || eq == std::string_view::npos || !equalsNoCase(trim(text.substr(0, eq)), key))
            continue;
        std::string_view value = trim(text.substr(eq + 1));
        // Quotes go after the trim and before the cut, so blanks inside them stay and the quotes
        // do not count towards maxLength. The size test keeps a lone quote from being taken as a
        // pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value.substr(0, maxLength));
    }
    return std::string(fallback);
}

}  // namespace kvcast
