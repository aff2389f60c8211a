/*
 * Builds JSON objects by appending finished members to one string. Each public add form turns its
 * value into JSON text and passes it to addRaw, which sets the comma and quotes the key; text()
 * puts the braces around the result. Strings go through jsonEscape, while addRaw copies its value
 * unchanged, so it must be given valid JSON.
 */
#include "cast/net/json_write.h"

#include "cast/net/text_codec.h"

#include <charconv>
#include <cmath>

namespace kvcast {

std::string jsonEscape(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Decoding and encoding again leaves valid characters as they were and replaces malformed
        // bytes. nextCodePoint advances i itself, hence the continue before ++i.
        if (c >= 0x80) {
            appendUtf8(out, nextCodePoint(text, i));
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string jsonQuote(std::string_view text)
{
    return '"' + jsonEscape(text) + '"';
}

JsonObject& JsonObject::add(std::string_view key, std::string_view value)
{
    return addRaw(key, jsonQuote(value));
}

JsonObject& JsonObject::addFixed(std::string_view key, double value, int decimals)
{
    if (!std::isfinite(value))
        return addRaw(key, "0");
    // The largest double has 309 digits before the point, so decimals has to stay modest; if the
    // text does not fit, to_chars reports an error and 0 is written.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return addRaw(key, "0");
    return addRaw(key, std::string_view(buffer, result.ptr - buffer));
}

JsonObject& JsonObject::add(std::string_view key, const JsonObject& object)
{
    // The inner object is rendered now, so members added to it later do not appear here.
    return addRaw(key, object.text());
}

JsonObject& JsonObject::addRaw(std::string_view key, std::string_view json)
{
    // members_ holds no braces, so it is empty exactly until the first member is added.
    if (!members_.empty())
        members_ += ',';
    members_ += jsonQuote(key);
    members_ += ':';
    members_ += json;
    return *this;
}

std::string JsonObject::text() const
{
    return '{' + members_ + '}';
}

}  // namespace kvcast
