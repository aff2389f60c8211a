/*
 * Formats log lines, replaces registered secrets and writes the result to standard output and the
 * optional file. Both entry points end in writeLine, where one mutex covers the secrets, the file
 * and the output. Secrets must be registered before a line that contains them is logged, as
 * redaction happens at the time of writing.
 */
#include "cast/session/cast_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace kvcast {

namespace {

constexpr std::size_t kLineMax = 1023;
constexpr std::size_t kEventMax = 511;
constexpr std::string_view kRedacted = "<redacted>";

std::mutex logMutex;  // keeps lines whole across threads, guards the file and the secrets
std::FILE* logFile = nullptr;
std::vector<std::string> secrets;

using Clock = std::chrono::steady_clock;
std::atomic<bool> clockStarted{false};
Clock::time_point startTick;

std::string formatV(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it works on a copy and leaves the original
    // for the real pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    // One byte more than the text, for the terminator vsnprintf writes; the resize below drops it
    // again.
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(std::size_t(n));
    return out;
}

void redact(std::string& text)
{
    for (const auto& secret : secrets) {
        // The search resumes after the inserted marker. A secret that occurs inside the marker
        // itself would otherwise be found again without end.
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRedacted.size()))
            text.replace(at, secret.size(), kRedacted);
    }
}

void writeLine(std::string text)
{
    std::lock_guard lock(logMutex);
    // Redact before cutting, so a cut never leaves the start of a secret behind.
    redact(text);
    if (text.size() > kLineMax)
        text.resize(kLineMax);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (logFile) {
        std::fwrite(text.data(), 1, text.size(), logFile);
        std::fflush(logFile);
    }
}

}  // namespace

bool openCastLog(const std::string& path, std::string& error)
{
    // Opened before the old file is touched, so a failure leaves the current log in use.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::lock_guard lock(logMutex);
    if (logFile)
        std::fclose(logFile);
    logFile = file;
    return true;
}

void closeCastLog()
{
    std::lock_guard lock(logMutex);
    if (logFile)
        std::fclose(logFile);
    logFile = nullptr;
}

void startLogClock()
{
    // The tick is written before the flag, so a thread that sees the flag set also sees the tick.
    startTick = Clock::now();
    clockStarted = true;
}

void addLogSecret(std::string_view secret)
{
    // An empty secret would match at every position and make redact insert markers forever.
    if (secret.empty())
        return;
    std::lock_guard lock(logMutex);
    for (const auto& known : secrets) {
        if (known == secret)
            return;
    }
    secrets.emplace_back(secret);
}

void logLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    writeLine(std::move(text));
}

void logEvent(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    // Redact before cutting here too; writeLine redacts the whole line again, which finds nothing new.
    {
        // The lock must be released before logLine, which takes the same non-recursive mutex in
        // writeLine.
        std::lock_guard lock(logMutex);
        redact(text);
    }
    if (text.size() > kEventMax)
        text.resize(kEventMax);
    const unsigned long ms = clockStarted
        ? static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startTick).count())
        : 0UL;
    logLine("+%lums %s\n", ms, text.c_str());
}

}  // namespace kvcast
