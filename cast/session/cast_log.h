// The viewer's log: every line goes to standard output and, once it is open, to the --log-file.
// Tokens registered as secrets never reach either: each occurrence is written as "<redacted>".
#pragma once

#include <string>
#include <string_view>

namespace kvcast {

// Opens (truncating) the log file; false with the reason when it cannot be opened.
bool openCastLog(const std::string& path, std::string& error);
void closeCastLog();

// The start tick of logEvent.
void startLogClock();

// A value that must never be written to the log (session and media tokens). Any thread.
void addLogSecret(std::string_view secret);

// printf-style, cut at 1023 bytes after redaction; no prefix and no newline added. Any thread.
[[gnu::format(printf, 1, 2)]] void logLine(const char* format, ...);

// "+<ms since the start tick>ms <text>\n", the text cut at 511 bytes. Any thread.
[[gnu::format(printf, 1, 2)]] void logEvent(const char* format, ...);

}  // namespace kvcast
