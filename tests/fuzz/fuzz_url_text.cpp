// URL parsing and the text helpers of the viewer on any bytes: parsed parts put back together parse the
// same, UTF-8 and UTF-16 convert both ways without loss where the text is well formed, percent-encoding
// decodes back to its input.
#include "fuzz_check.h"

#include "cast/net/parsed_url.h"
#include "cast/net/text_codec.h"

#include <string>

namespace {

void checkUrl(std::string_view url)
{
    kvcast::ParsedUrl parsed;
    std::string error;
    if (!kvcast::parseUrl(url, parsed, error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(parsed.port >= 1 && parsed.port <= 65535);
    FUZZ_CHECK(!parsed.path.empty() && parsed.path.front() == '/');
    FUZZ_CHECK(parsed.host.find('/') == std::string::npos);
    const bool bracketed = parsed.host.find(']') != std::string::npos;

    // The same parts written out again, the port explicit where it can be.
    std::string again(url.substr(0, url.find("://") + 3));
    again += parsed.host;
    if (!bracketed)
        again += ':' + std::to_string(parsed.port);
    again += parsed.path;
    kvcast::ParsedUrl reparsed;
    FUZZ_CHECK(kvcast::parseUrl(again, reparsed, error));
    FUZZ_CHECK(reparsed.secure == parsed.secure && reparsed.host == parsed.host && reparsed.port == parsed.port
               && reparsed.path == parsed.path);
}

// The text as the helpers decode it, each code point written out again.
std::string cleaned(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t before = i;
        const char32_t cp = kvcast::nextCodePoint(text, i);
        FUZZ_CHECK(i > before && i <= before + 4 && i <= text.size());
        FUZZ_CHECK(cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF));
        kvcast::appendUtf8(out, cp);
    }
    return out;
}

void checkUtf(std::string_view text)
{
    const std::string clean = cleaned(text);
    const std::u16string wide = kvcast::toWide(text);
    FUZZ_CHECK(kvcast::toUtf8(wide) == clean);
    FUZZ_CHECK(kvcast::toWide(clean) == wide);
    FUZZ_CHECK(cleaned(clean) == clean);

    // Any UTF-16: lone surrogates become U+FFFD, everything else survives the trip through UTF-8.
    std::u16string units(text.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i])
                                         | static_cast<unsigned char>(text[2 * i + 1]) << 8);
    std::u16string expected;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            expected += u;
            expected += units[++i];
        } else {
            expected += (u >= 0xD800 && u <= 0xDFFF) ? u'\uFFFD' : u;
        }
    }
    FUZZ_CHECK(kvcast::toWide(kvcast::toUtf8(units)) == expected);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lower case is never written
}

void checkPercent(std::string_view bytes)
{
    const std::string encoded = kvcast::percentEncode(bytes);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '%') {
            FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                       || c == '.' || c == '_' || c == '~');
            decoded += c;
            continue;
        }
        FUZZ_CHECK(i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 && hexValue(encoded[i + 2]) >= 0);
        decoded += static_cast<char>(hexValue(encoded[i + 1]) << 4 | hexValue(encoded[i + 2]));
        i += 2;
    }
    FUZZ_CHECK(decoded == bytes);
}

void checkTrim(std::string_view text, std::string_view chars)
{
    const std::string trimmed = kvcast::trimTrailing(text, chars);
    FUZZ_CHECK(text.starts_with(trimmed));
    FUZZ_CHECK(trimmed.empty() || chars.find(trimmed.back()) == std::string_view::npos);
    FUZZ_CHECK(text.substr(trimmed.size()).find_first_not_of(chars) == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::Input input(data, size);
    const std::string_view chars = input.bytes(input.byte() % 4);
    const std::string_view text = input.rest();
    checkUrl(text);
    checkUtf(text);
    checkPercent(text);
    checkTrim(text, chars.empty() ? std::string_view("/\\") : chars);
    return 0;
}
