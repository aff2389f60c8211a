// The viewer's JSON readers on any text a session peer or the backend may send, and the touch
// space read from it: results lie inside the text, values written by the viewer read back as written.
#include "fuzz_check.h"

#include "cast/net/json_read.h"
#include "cast/net/json_write.h"
#include "cast/session/session_messages.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::array<std::string_view, 8> kKeys{"w", "h", "data", "id", "token", "sbid", "action", "body"};

bool isIdText(const std::string& value)
{
    return !value.empty()
        && std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// A value the viewer writes and reads back whole: no quote, backslash or control character, which the
// writer escapes and the reader (by its rules) does not decode.
bool plainValue(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f || b >= 0x80 || c == '"' || c == '\\';
    });
}

void checkReaders(std::string_view text, std::string_view key)
{
    FUZZ_CHECK(kvcast::jsonString(text, key).size() <= text.size());

    const std::string array = kvcast::jsonDataArray(text);
    FUZZ_CHECK(text.find(array) != std::string_view::npos);

    std::size_t from = 0;
    for (const std::string& object : kvcast::splitJsonObjects(text)) {
        FUZZ_CHECK(object.size() >= 2 && object.front() == '{' && object.back() == '}');
        const std::size_t at = text.find(object, from);
        FUZZ_CHECK(at != std::string_view::npos);  // in order and not overlapping
        from = at + object.size();
    }

    std::vector<std::string> ids;
    kvcast::collectIds(text, key, ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        FUZZ_CHECK(isIdText(ids[i]));
        FUZZ_CHECK(std::find(ids.begin() + i + 1, ids.end(), ids[i]) == ids.end());
    }

    int width = -7;
    int height = -7;
    if (kvcast::reportedTouchSpace(text, width, height)) {
        FUZZ_CHECK(width > 1 && height > 1 && width <= kvcast::kMaxTouchSide && height <= kvcast::kMaxTouchSide);
        FUZZ_CHECK(width == kvcast::jsonInt(text, "w", 0) && height == kvcast::jsonInt(text, "h", 0));
    } else {
        FUZZ_CHECK(width == -7 && height == -7);  // untouched when not reported
    }
}

}  // namespace

using namespace kvcast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::Input input(data, size);
    const std::string_view key = kKeys[input.byte() % kKeys.size()];
    const int x = static_cast<int>(input.u16() | input.u16() << 16);
    const std::string_view text = input.rest();

    checkReaders(text, key);

    // What the viewer writes, its readers read back.
    const int y = x ^ 0x5a5a5a5a;
    const std::string touch = touchMessage("touch/move", x, y);
    FUZZ_CHECK(jsonInt(touch, "x", 0) == x && jsonInt(touch, "y", 0) == y);
    FUZZ_CHECK(jsonString(touch, "action") == "touch/move");
    const std::string auth = authMessage(text);
    if (plainValue(text))
        FUZZ_CHECK(jsonString(auth, "token") == text);
    checkReaders(auth, key);
    FUZZ_CHECK(splitJsonObjects(auth).size() == 1);  // escaping keeps the message one object
    return 0;
}
