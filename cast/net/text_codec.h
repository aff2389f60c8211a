// Text helpers of the viewer: form-value percent-encoding, UTF-8 <-> UTF-16, trimming.
#pragma once

#include <string>
#include <string_view>

namespace kvcast {

// Keeps ASCII letters, digits and "-._~"; every other byte becomes "%XX" (upper-case hex).
std::string percentEncode(std::string_view bytes);

// Malformed input (a stray byte, a lone surrogate) becomes U+FFFD; empty input gives empty.
std::u16string toWide(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// The text without the trailing bytes that are in chars (a base URL without its trailing '/'
// and '\', a gateway without trailing '/' and blanks).
std::string trimTrailing(std::string_view text, std::string_view chars);

// The code point at text[i] (i < text.size()), advancing i past it; a malformed sequence gives
// U+FFFD and advances by one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& i);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace kvcast
