/*
 * Writes time-stamped lines to one log file shared by the whole process and copies Qt's messages
 * to standard error. The public functions take the mutex and then reach the file through writeLine
 * or logFile, which do no locking themselves. Until openStartupLog has succeeded, writeLine drops
 * its line silently.
 */
#include "core/startup_log.h"

#include "core/data_paths.h"
#include "core/log_redaction.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QQmlError>
#include <QTextStream>

#include <cstdio>

namespace {

QFile& logFile()
{
    static QFile file;
    return file;
}

// Qt delivers messages from its own threads too; one lock keeps lines whole in the file and on stderr.
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

const char* levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DBG";
    case QtWarningMsg:
        return "WRN";
    case QtCriticalMsg:
        return "CRT";
    case QtFatalMsg:
        return "FTL";
    case QtInfoMsg:
        return "INF";
    }
    return "INFO";
}

// The caller must hold logMutex. Stream and file are both flushed for every line, so a line has
// left the program's own buffers before the call returns and is not lost if the process dies right
// after.
void writeLine(const QString& line)
{
    QFile& file = logFile();
    if (!file.isOpen())
        return;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << line << '\n';
    out.flush();
    file.flush();
}

}  // namespace

bool openStartupLog()
{
    QMutexLocker lock(&logMutex());
    QFile& file = logFile();
    file.setFileName(logsDir() + QStringLiteral("/startup.log"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void appendStartupLog(const QString& line)
{
    QMutexLocker lock(&logMutex());
    writeLine(line);
}

void appendQmlWarnings(const QList<QQmlError>& warnings)
{
    QMutexLocker lock(&logMutex());
    for (const QQmlError& error : warnings)
        writeLine(QStringLiteral("QML ") + redactTokens(error.toString()));
}

void shellMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Redaction runs before the lock is taken, and its one result feeds both the file and standard
    // error.
    const QString line = redactTokens(message);
    QMutexLocker lock(&logMutex());
    writeLine(QString::fromLatin1(levelTag(type)) + QLatin1Char(' ') + line);
    const QByteArray local = line.toLocal8Bit();
    std::fwrite(local.constData(), 1, local.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
