// The viewer's JSON readers: plain string scans with fixed matching rules, no JSON library.
// They take any bytes (malformed, cut off, binary) and never read outside their input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvcast {

// The value after the first occurrence of "key" (quoted) anywhere in the text, even inside a
// nested object or as a value; the first ':' after it starts the value. A quoted value is taken
// up to the next unescaped quote, each backslash dropped and the next byte kept literally (no
// escape is decoded); a bare value runs up to ',', '}', ']' or white space. Empty when absent.
std::string jsonString(std::string_view text, std::string_view key);

// jsonString as a signed decimal (leading blanks and sign, up to the first non-digit); fallback
// when empty, without digits, or outside the int range.
int jsonInt(std::string_view text, std::string_view key, int fallback);

// Appends every value of the key, left to right, that is made of digits and '-' only and not yet
// in the list.
void collectIds(std::string_view text, std::string_view key, std::vector<std::string>& ids);

// The array after the first "data" key, brackets matched outside strings; to the end when it is
// not closed; the whole text when there is no "data" key or no '[' after it.
std::string jsonDataArray(std::string_view text);

// The top-level objects of the text, in order (the elements of an array); nested objects stay in
// their parent. An object that is not closed is left out.
std::vector<std::string> splitJsonObjects(std::string_view text);

}  // namespace kvcast
