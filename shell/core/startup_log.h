#pragma once
// The start-up log, logs/startup.log: rewritten at every start, one time-stamped line per message.

#include <QString>
#include <QtMessageHandler>

// Opens (truncates) the log; false when it cannot be opened, after which lines reach standard error only.
bool openStartupLog();
void appendStartupLog(const QString& line);
void shellMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
