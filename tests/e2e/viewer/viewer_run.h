// One real kv-pc-cast against a kv-sim of its own: the sim with a staff account and a small fleet,
// the viewer started on the first device with the token in its environment, its log read back.
#pragma once

#include "sim_process.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

class ViewerRun {
public:
    ~ViewerRun();

    // Starts kv-sim (with more options, e.g. a --media-fault) and signs in; false with error().
    bool startSim(const QStringList& simArgs = {});
    // Starts the viewer on the first device with these options added. program: another build of the
    // viewer in the tests' folder (kv-pc-cast-closable) instead of kv-pc-cast, or an absolute path.
    bool startViewer(const QStringList& viewerArgs = {}, const QString& program = {});
    // One more environment variable for the viewer started next.
    void setViewerEnvironment(const QString& name, const QString& value) { m_extraEnv.insert(name, value); }
    QString error() const { return m_error; }

    SimProcess& sim() { return *m_sim; }
    QString token() const { return m_token; }
    QString sbid() const { return m_sbid; }
    QProcess& viewer() { return m_viewer; }

    QByteArray log() const;
    // Lines of the log that contain the text.
    QList<QByteArray> logLines(const QByteArray& text) const;
    // The log from the first line that contains the text on (empty when none does).
    QByteArray logAfter(const QByteArray& text) const;

    // The sequence number of the last request kv-sim recorded (0 for none), to look at later ones.
    qint64 requestMark();

    // The media and control sockets kv-sim holds for the device (GET /__sim/media).
    QJsonArray mediaSockets() const;

    // kv-pc-cast-closable only: its main window gets WM_CLOSE; true when the program then ends.
    bool closeWindow(int* exitCode);
    // kv-pc-cast-closable only: a left click at that client point of the video child.
    void tapVideo(int x, int y);
    // kv-pc-cast-closable only: one line of its input (see viewer_for_tests.cpp).
    void send(const QString& line);
    // kv-pc-cast-closable only: what its main window shows now; a null image when it saved none.
    QImage windowShot();
    // The touches kv-sim received for the device (GET /__sim/touches).
    QJsonArray touches() const;

private:
    std::unique_ptr<SimProcess> m_sim;
    QProcess m_viewer;
    QProcessEnvironment m_extraEnv;
    QTemporaryDir m_dir;
    QString m_token;
    QString m_sbid;
    QString m_error;
    int m_shots = 0;
};

}  // namespace kvtest
