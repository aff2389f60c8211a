// Drives a desk_peer process: commands with their answer lines, and the events it reports.
// Every wait runs this process's event loop, so its own windows keep receiving meanwhile.
#pragma once

#include "platform/desk/desk.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class PeerProcess {
public:
    PeerProcess();
    ~PeerProcess();

    bool start();
    // Runs desk_peer in one of its --forge modes and returns its one line of output.
    static QString forge(const QStringList& arguments);

    QString command(const QString& line);
    void write(const QString& line);  // the answer is read later with nextAnswer()
    QString nextAnswer();

    kv::desk::Handle registerWindow(const QString& className, const QString& title, bool visible = true,
                                    pid_t shellPid = 0);

    // Event lines without the "event " prefix, in arrival order.
    const QStringList& events() const { return events_; }
    bool waitForEvents(int count);

    qint64 pid() const { return process_.processId(); }
    void stop();
    void resume();
    void kill();
    void quit();  // ends normally

    static QString hex(const QByteArray& bytes) { return bytes.isEmpty() ? "-" : QString::fromLatin1(bytes.toHex()); }

private:
    void readLines();
    template <typename Done>
    bool waitUntil(Done done);

    QProcess process_;
    QByteArray partial_;
    QStringList answers_;
    QStringList events_;
};
