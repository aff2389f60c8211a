// The viewer's JSON writers: compact text, members in the order they are added. Every string
// is escaped, so no value (a quote, a backslash, a control character, broken UTF-8) can change
// the shape of the message it goes into.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace kvcast {

// The text as the inside of a JSON string: '"' and '\' escaped, control characters as \n, \t
// or \u00XX, malformed UTF-8 as U+FFFD; everything else copied.
std::string jsonEscape(std::string_view text);

// The text as a JSON string, quotes included.
std::string jsonQuote(std::string_view text);

class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view value);

    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JsonObject& add(std::string_view key, T value)
    {
        return addRaw(key, std::to_string(value));
    }

    // A number with a fixed count of decimals ("%.5f"), whatever the C locale; a value that is
    // not finite is written as 0.
    JsonObject& addFixed(std::string_view key, double value, int decimals);

    JsonObject& add(std::string_view key, const JsonObject& object);

    std::string text() const;

private:
    JsonObject& addRaw(std::string_view key, std::string_view json);
    std::string members_;
};

}  // namespace kvcast
