/*
 * Runs one simulator and one viewer process for a test and lets the test watch them from outside.
 * startSim must succeed before startViewer, because it supplies the address, token and device id
 * that the viewer is launched with. From then on commands go to the viewer as lines on its
 * standard input, while results come back through its log file and the simulator's HTTP replies,
 * both read afresh on each call, so tests poll them.
 */
#include "viewer_run.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

namespace kvtest {

ViewerRun::~ViewerRun()
{
    // The log folder is destroyed before the QProcess member, so the viewer has to be gone by the
    // end of this body.
    if (m_viewer.state() != QProcess::NotRunning) {
        m_viewer.kill();
        m_viewer.waitForFinished();
    }
}

bool ViewerRun::startSim(const QStringList& simArgs)
{
    m_sim = std::make_unique<SimProcess>(SimOptions{.staff = {{"ops", "pw-ops"}}, .devices = 3, .extraArgs = simArgs});
    if (!m_sim->start()) {
        m_error = m_sim->errorString();
        return false;
    }
    m_token = m_sim->staffToken("ops", "pw-ops");
    const QStringList ids = m_sim->staffDeviceIds(m_token, 1);
    if (m_token.isEmpty() || ids.isEmpty()) {
        m_error = "no staff session or no device";
        return false;
    }
    m_sbid = ids.first();
    return true;
}

bool ViewerRun::startViewer(const QStringList& viewerArgs, const QString& program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_WEB_TOKEN", m_token);
    // Inserted last, so a variable set by the test replaces an inherited one or the token.
    env.insert(m_extraEnv);
    m_viewer.setProcessEnvironment(env);
    QString path = qEnvironmentVariable("KV_BIN_DIR") + "/kv-pc-cast";
    if (QDir::isAbsolutePath(program))
        path = program;
    else if (!program.isEmpty())
        path = QCoreApplication::applicationDirPath() + "/" + program;
    m_viewer.start(path,
                   QStringList{"--api", m_sim->adminBase(), "--sbid", m_sbid, "--log-file", m_dir.filePath("cast.log")}
                       + viewerArgs);
    if (!m_viewer.waitForStarted()) {
        m_error = m_viewer.errorString();
        return false;
    }
    return true;
}

QByteArray ViewerRun::log() const
{
    QFile f(m_dir.filePath("cast.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> ViewerRun::logLines(const QByteArray& text) const
{
    QList<QByteArray> found;
    for (const QByteArray& line : log().split('\n'))
        if (line.contains(text))
            found << line;
    return found;
}

QByteArray ViewerRun::logAfter(const QByteArray& text) const
{
    const QByteArray all = log();
    const qsizetype at = all.indexOf(text);
    // The result starts at the match itself: after "ms wash begin", searching "wash begin" drops
    // the "ms ".
    return at < 0 ? QByteArray() : all.mid(at);
}

qint64 ViewerRun::requestMark()
{
    const QJsonArray all = m_sim->requests();
    return all.isEmpty() ? 0 : all.last().toObject().value("seq").toInteger();
}

QJsonArray ViewerRun::mediaSockets() const
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/media?sbid=%2").arg(m_sim->adminPort()).arg(m_sbid);
    const QJsonDocument doc = QJsonDocument::fromJson(SimProcess::get(url).body);
    // Takes a bare array or one under "data"; a failed or unreadable reply also comes out as an
    // empty array.
    return doc.isArray() ? doc.array() : doc.object().value("data").toArray();
}

void ViewerRun::tapVideo(int x, int y)
{
    send(QStringLiteral("tap %1 %2").arg(x).arg(y));
}

void ViewerRun::send(const QString& line)
{
    m_viewer.write((line + "\n").toUtf8());
    m_viewer.waitForBytesWritten();
}

QImage ViewerRun::windowShot()
{
    // A new number per shot keeps the wait below from matching the log line of an earlier one.
    const QString path = m_dir.filePath(QStringLiteral("shot-%1.png").arg(++m_shots));
    send("shot " + path);
    const QByteArray saved = "test shot " + path.toUtf8();
    if (!QTest::qWaitFor([&] { return !logLines(saved).isEmpty(); }, 10000))
        return {};
    return QImage(path);
}

QJsonArray ViewerRun::touches() const
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/touches?sbid=%2").arg(m_sim->adminPort()).arg(m_sbid);
    const QJsonDocument doc = QJsonDocument::fromJson(SimProcess::get(url).body);
    return doc.isArray() ? doc.array() : doc.object().value("data").toArray();
}

bool ViewerRun::closeWindow(int* exitCode)
{
    // The viewer stops reading its input after this line, so nothing sent later is acted on. On
    // false exitCode is left untouched; a crash returns true with -1.
    m_viewer.write("close\n");
    if (!m_viewer.waitForBytesWritten() || !m_viewer.waitForFinished(20000))
        return false;
    *exitCode = m_viewer.exitStatus() == QProcess::NormalExit ? m_viewer.exitCode() : -1;
    return true;
}

}  // namespace kvtest
