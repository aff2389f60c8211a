/*
 * Picks single values, id lists, arrays and objects out of JSON text by scanning bytes, without
 * building a tree. The key readers search for the key in quotes and let valueStart find where its
 * value begins; jsonInt then converts what jsonString returns. The array and object splitters
 * instead count brackets and jump over strings with skipString, so brackets inside strings do not
 * count. The functions share no state, and each index is checked against the text size before a
 * byte is read.
 */
#include "cast/net/json_read.h"

#include <algorithm>
#include <climits>

namespace kvcast {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isSpace(char c)
{
    return isBlank(c) || c == '\v' || c == '\f';
}

bool isIdChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-';
}

std::string quoted(std::string_view key)
{
    // The quotes make the search match a whole key: "id" is not found inside "sbid".
    std::string q;
    q.reserve(key.size() + 2);
    q += '"';
    q += key;
    q += '"';
    return q;
}

// Index of the first byte of the value after the first ':' at or after from, blanks skipped;
// text.size() when there is none.
std::size_t valueStart(std::string_view text, std::size_t from)
{
    std::size_t i = text.find(':', from);
    if (i == std::string_view::npos)
        return text.size();
    ++i;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// The quoted value whose opening quote is at text[i].
std::string readQuoted(std::string_view text, std::size_t i)
{
    std::string out;
    for (++i; i < text.size() && text[i] != '"'; ++i) {
        // An escaped quote therefore does not end the value, and \n yields the letter n. A
        // backslash that is the last byte of the text has nothing to escape and is kept.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Index just past the string whose opening quote is at text[i] (text.size() when unterminated).
std::size_t skipString(std::string_view text, std::size_t i)
{
    for (++i; i < text.size(); ++i) {
        // Steps over the escaped byte, so \" does not end the string. A backslash as last byte
        // moves i past the end; the loop test catches that and text.size() is returned.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

}  // namespace

std::string jsonString(std::string_view text, std::string_view key)
{
    const std::string q = quoted(key);
    const std::size_t at = text.find(q);
    if (at == std::string_view::npos)
        return {};
    // Starts behind the key's closing quote, so a ':' within the key is not taken for the
    // separator.
    std::size_t i = valueStart(text, at + q.size());
    if (i >= text.size())
        return {};
    if (text[i] == '"')
        return readQuoted(text, i);
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !isSpace(text[i]))
        ++i;
    return std::string(text.substr(start, i - start));
}

int jsonInt(std::string_view text, std::string_view key, int fallback)
{
    const std::string value = jsonString(text, key);
    std::size_t i = 0;
    while (i < value.size() && isSpace(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    long long magnitude = 0;
    std::size_t digits = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, ++digits) {
        magnitude = magnitude * 10 + (value[i] - '0');
        // Tested after each digit, so magnitude can never come near the long long limit. INT_MAX +
        // 1 passes here because -2147483648 needs it; without the minus sign the range test below
        // rejects it.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return fallback;
    }
    if (digits == 0)
        return fallback;
    const long long result = negative ? -magnitude : magnitude;
    if (result < INT_MIN || result > INT_MAX)
        return fallback;
    return static_cast<int>(result);
}

void collectIds(std::string_view text, std::string_view key, std::vector<std::string>& ids)
{
    const std::string q = quoted(key);
    std::size_t from = 0;
    // When no value follows, start is text.size() and from becomes one more than that; this test
    // then ends the loop.
    while (from + q.size() <= text.size()) {
        const std::size_t at = text.find(q, from);
        if (at == std::string_view::npos)
            return;
        const std::size_t start = valueStart(text, at + q.size());
        std::string value;
        if (start < text.size() && text[start] == '"') {
            value = readQuoted(text, start);
        } else {
            std::size_t end = start;
            while (end < text.size() && isIdChar(text[end]))
                ++end;
            value = std::string(text.substr(start, end - start));
        }
        // all_of is true for an empty string, hence the separate test. The linear search keeps the
        // first occurrence's place in the list, including ids the caller had already put there.
        if (!value.empty() && std::all_of(value.begin(), value.end(), isIdChar)
            && std::find(ids.begin(), ids.end(), value) == ids.end())
            ids.push_back(std::move(value));
        // Goes on just behind the value's first byte, not behind its end, so the same key nested
        // in an object or array value is found too.
        from = start + 1;
    }
}

std::string jsonDataArray(std::string_view text)
{
    const std::size_t at = text.find("\"data\"");
    if (at == std::string_view::npos)
        return std::string(text);
    // 6 is the length of "data" with its quotes.
    const std::size_t open = text.find('[', at + 6);
    if (open == std::string_view::npos)
        return std::string(text);
    int depth = 0;
    // No step in the loop header, because a string moves i by its whole length. For [1,[2],3]
    // depth runs 1, 2, 1, 0, and the last bracket closes the array.
    for (std::size_t i = open; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i);
            continue;
        }
        if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return std::string(text.substr(open, i - open + 1));
        }
        ++i;
    }
    return std::string(text.substr(open));
}

std::vector<std::string> splitJsonObjects(std::string_view text)
{
    std::vector<std::string> objects;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i);
            continue;
        }
        // Only the step from depth 0 to 1 records a start, so {"a":{"b":1}} comes out as one
        // object. A stray '}' at depth 0 is ignored, which keeps depth from going negative.
        if (c == '{') {
            if (depth++ == 0)
                start = i;
        } else if (c == '}' && depth > 0 && --depth == 0) {
            objects.emplace_back(text.substr(start, i - start + 1));
        }
        ++i;
    }
    return objects;
}

}  // namespace kvcast
