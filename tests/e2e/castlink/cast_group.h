// A signed-in shell controller in this process with a shown shell window on the desktop, kv-sim on
// free ports, and the test build of the viewer (kv-pc-cast-closable) as the program it opens, so
// that a test can drive each viewer it started through its standard input and read its log.
#pragma once

#include "app/AppController.h"
#include "platform/desk/desk.h"
#include "sim_process.h"

#include <QJsonArray>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QWindow>

#include <memory>

namespace kvtest {

class CastGroup {
public:
    // fixedPorts: kv-sim on 60001/60002, where a real shell program signs in (take the fixed-port lock).
    explicit CastGroup(bool fixedPorts = false);
    bool start();
    QString error() const { return m_error; }

    AppController& app() { return *m_app; }
    SimProcess& sim() { return m_sim; }
    kv::desk::Handle shellHandle() const { return m_shellHandle; }
    QString device(int row) const;

    // Opens the devices and waits until each viewer's window exists and was raised by the shell, and
    // its control socket is up.
    bool open(const QStringList& ids);
    // Every viewer the controller started ends; waits until the controller has seen them go.
    bool closeAll();
    QProcess* viewer(const QString& id);

    // A line on the viewer's standard input (see viewer_for_tests.cpp).
    void say(const QString& id, const QString& line);
    QByteArray log(const QString& id) const;
    int logCount(const QString& id, const QByteArray& text) const;
    // Waits until the viewer's log holds the text at least count times.
    bool waitLog(const QString& id, const QByteArray& text, int count = 1, int timeoutMs = 10000) const;

    // The last sequence number of kv-sim's touch record, for touchesSince.
    qint64 touchMark();
    QJsonArray touchesSince(qint64 mark);
    // The devices touched since the mark (through any socket).
    QSet<QString> touchedSince(qint64 mark);
    // The "ids" of the requests of that route kv-sim received after the mark (a request seq).
    QSet<QString> commandIdsSince(const QString& route, qint64 requestMark);
    qint64 requestMark();

    void select(const QStringList& ids);

private:
    SimProcess m_sim;
    std::unique_ptr<AppController> m_app;
    QWindow m_shellWindow;
    kv::desk::Handle m_shellHandle = 0;
    QString m_error;
};

}  // namespace kvtest
