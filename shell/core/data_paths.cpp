/*
 * Works out where data, logs, settings and pending updates live. Logs and settings follow
 * dataDir(), while the update folder has a root of its own and ignores KV_PC_DATA.
 */
#include "core/data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// An unset variable and an empty one both give an empty string, which callers take as "use the
// default".
QString envPath(const char* name)
{
    const QByteArray raw = qgetenv(name);
    return raw.isEmpty() ? QString() : QDir::cleanPath(QString::fromLocal8Bit(raw));
}

}  // namespace

// Recomputed on every call: the program folder may become writable or not while the shell runs, and the
// callers are rare (start-up, settings, file operations).
QString dataDir()
{
    if (const QString fromEnv = envPath("KV_PC_DATA"); !fromEnv.isEmpty())
        return fromEnv;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    QDir().mkpath(beside);
    // Only writing a real file proves the folder usable, since it may exist and still be
    // read-only.
    QFile probe(beside + QStringLiteral("/.write_test"));
    if (probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        probe.write("ok");
        probe.close();
        probe.remove();
        return beside;
    }
    // This path contains the organisation and application names, so they must be set before the
    // first call.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString logsDir()
{
    return dataDir() + QStringLiteral("/logs");
}

QString settingsFilePath()
{
    return dataDir() + QStringLiteral("/settings.ini");
}

QString pendingUpdateDir()
{
    QString root = envPath("LOCALAPPDATA");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(root + QStringLiteral("/Programs/KV-PC/pending"));
}

void ensureDataDirs()
{
    QDir().mkpath(dataDir());
    QDir().mkpath(logsDir());
    QDir().mkpath(pendingUpdateDir());
}
