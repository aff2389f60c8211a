/*
 * Reads the clipboard as UTF-16 units, cuts it to a limit and, for the prompt, trims it and
 * returns it as UTF-8. Both reads of the prompt go through clipboardUnits, so the preview and the
 * result obey the same limit.
 */
#include "cast/ui/clipboard_text.h"

#include "cast/net/text_codec.h"

namespace kvcast {

namespace win = kv::win;

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

std::u16string clipboardUnits(std::size_t maxUnits)
{
    return cutUtf16(toWide(win::clipboardText()), maxUnits);
}

}  // namespace

std::u16string cutUtf16(std::u16string text, std::size_t maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    std::size_t end = maxUnits;
    // A high surrogate in last place has lost its partner to the cut, so it goes too: "a" plus one
    // pair, cut to 2 units, leaves just "a".
    if (end > 0 && isHighSurrogate(text[end - 1]))
        --end;
    text.resize(end);
    return text;
}

std::u16string trimBlanks(std::u16string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

bool promptClipboardText(win::Hwnd window, std::string_view caption, std::string_view hint, std::string& text)
{
    const std::string current = toUtf8(clipboardUnits(kPromptClipboardUnits));
    std::string message(hint);
    message += "\n\n将使用剪贴板内容；请先复制 URL/包名后点确定。";
    message += current.empty() ? "\n（当前剪贴板为空）" : "\n当前：" + current;
    if (win::messageBox(window, message, caption, win::MB_OKCANCEL | win::MB_ICONQUESTION) != win::IDOK)
        return false;
    // The message invites the user to copy while the box is open, so the text read before it may
    // be stale. The output text is written only on success.
    const std::u16string confirmed = trimBlanks(clipboardUnits(kPromptClipboardUnits));
    if (confirmed.empty()) {
        win::messageBox(window, "剪贴板无有效内容", caption, win::MB_OK | win::MB_ICONWARNING);
        return false;
    }
    text = toUtf8(confirmed);
    return true;
}

}  // namespace kvcast
