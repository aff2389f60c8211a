/*
 * Drives the child over its pipes: write sends a line, readLines sorts the output into answers and
 * events, and the waits turn the event loop until what they need has arrived. Answers carry no
 * identifier and match commands by order alone, so an answer left unread after write is what the
 * next command returns.
 */
#include "peer_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>

namespace {

constexpr int kWaitMs = 20000;

QString peerProgram()
{
    return QCoreApplication::applicationDirPath() + "/desk_peer";
}

}  // namespace

PeerProcess::PeerProcess()
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

PeerProcess::~PeerProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    resume();
    process_.kill();
    process_.waitForFinished();
}

bool PeerProcess::start()
{
    process_.start(peerProgram(), {});
    // The "ready" line is taken off the queue here, or the first command would get it as its
    // answer.
    return process_.waitForStarted() && nextAnswer().startsWith("ready ");
}

QString PeerProcess::forge(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The forger talks to this process's windows: the event loop keeps serving them meanwhile.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start never emits finished, so this signal ends the loop instead of
    // the time-out.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    process.start(peerProgram(), arguments);
    loop.exec();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void PeerProcess::readLines()
{
    partial_ += process_.readAllStandardOutput();
    // A read may end inside a line: "ok\neve" queues "ok" and keeps "eve" until its newline comes.
    for (qsizetype end; (end = partial_.indexOf('\n')) >= 0;) {
        const QString line = QString::fromUtf8(partial_.left(end));
        partial_.remove(0, end + 1);
        if (line.startsWith("event "))
            events_ << line.mid(6);
        else
            answers_ << line;
    }
}

template <typename Done>
bool PeerProcess::waitUntil(Done done)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!done() && !deadline.hasExpired() && process_.state() == QProcess::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Tested once more, so that a condition met by the last events counts even if the child has
    // exited or the time is up.
    return done();
}

void PeerProcess::write(const QString& line)
{
    process_.write((line + '\n').toUtf8());
}

QString PeerProcess::nextAnswer()
{
    // A null string means that the time ran out or the child ended.
    if (!waitUntil([this] { return !answers_.isEmpty(); }))
        return QString();
    return answers_.takeFirst();
}

QString PeerProcess::command(const QString& line)
{
    write(line);
    return nextAnswer();
}

kv::desk::Handle PeerProcess::registerWindow(const QString& className, const QString& title, bool visible,
                                             pid_t shellPid)
{
    // desk_peer splits the line at spaces, so className must contain none; hex turns an empty
    // title into "-", which keeps the later fields in place.
    const QString answer = command(QString("register %1 %2 %3 0 %4")
                                       .arg(className, hex(title.toUtf8()), visible ? "shown" : "hidden")
                                       .arg(shellPid));
    return answer.startsWith("registered ") ? answer.mid(11).toULongLong() : 0;
}

bool PeerProcess::waitForEvents(int count)
{
    // count is the total since the start, as events_ is never emptied: after two events, waiting
    // for another takes 3.
    return waitUntil([this, count] { return events_.size() >= count; });
}

void PeerProcess::stop()
{
    ::kill(static_cast<pid_t>(pid()), SIGSTOP);
}

void PeerProcess::resume()
{
    ::kill(static_cast<pid_t>(pid()), SIGCONT);
}

void PeerProcess::kill()
{
    process_.kill();
    process_.waitForFinished();
}

void PeerProcess::quit()
{
    write("quit");
    process_.waitForFinished();
}
