// What a fuzz target uses: a check that stops the run where a promise is broken (libFuzzer saves
// the input that did it), and a reader that cuts an input into the values a target needs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kvfuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
    std::abort();
}

// Takes values from the front of an input; past its end every value is zero or empty.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), size)
    {
    }

    bool empty() const { return m_bytes.empty(); }
    std::size_t left() const { return m_bytes.size(); }

    std::uint8_t byte()
    {
        if (m_bytes.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return value;
    }

    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }

    std::string_view bytes(std::size_t count)
    {
        const std::string_view taken = m_bytes.substr(0, std::min(count, m_bytes.size()));
        m_bytes.remove_prefix(taken.size());
        return taken;
    }

    std::string_view rest() { return bytes(m_bytes.size()); }

private:
    std::string_view m_bytes;
};

}  // namespace kvfuzz

#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::kvfuzz::fail(#condition, __FILE__, __LINE__))

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
