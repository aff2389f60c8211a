// The clipboard's text for the paste and the clipboard prompt, measured in UTF-16 units as the
// device's text fields count it.
#pragma once

#include "platform/win/win.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kvcast {

// Pastes of more units than this are refused.
constexpr std::size_t kPasteLimitUnits = 16000;
// The clipboard prompt reads at most this many units.
constexpr std::size_t kPromptClipboardUnits = 1023;

// At most maxUnits UTF-16 units of the text, never ending between the two halves of a surrogate pair.
std::u16string cutUtf16(std::u16string text, std::size_t maxUnits);

// Without leading and trailing blanks, tabs, carriage returns and line feeds.
std::u16string trimBlanks(std::u16string_view text);

// The clipboard prompt: shows the hint and the clipboard's current text in an OK/Cancel box titled
// caption; on OK the clipboard read again, trimmed. False on Cancel, and after the box "剪贴板无有效
// 内容" when nothing is left.
bool promptClipboardText(kv::win::Hwnd window, std::string_view caption, std::string_view hint, std::string& text);

}  // namespace kvcast
