#pragma once
// The start-up log, logs/startup.log: rewritten at every start, one time-stamped line per message.

#include <QList>
#include <QString>
#include <QtMessageHandler>

class QQmlError;

// Opens (truncates) the log; false when it cannot be opened, after which lines reach standard error only.
bool openStartupLog();
void appendStartupLog(const QString& line);
// The QML engine's warnings, one "QML " line each. Both this and the message handler take session
// tokens out of what they write (attachment URLs carry one).
void appendQmlWarnings(const QList<QQmlError>& warnings);
void shellMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
