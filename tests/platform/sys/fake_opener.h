#pragma once
// FakeOpener: an `xdg-open` of the test's own at the front of PATH that records each call's arguments
// (one line per call) in place of starting a file manager; hide() leaves PATH without any xdg-open.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

class FakeOpener {
public:
    FakeOpener()
        : m_savedPath(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("bin/xdg-open")));
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + recordPath().toUtf8() + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + m_savedPath);
    }
    ~FakeOpener() { qputenv("PATH", m_savedPath); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // PATH with no folder that holds an xdg-open: only the fake's empty sibling folder.
    void hide() { qputenv("PATH", m_dir.filePath(QStringLiteral("empty")).toUtf8()); }

    QString recordPath() const { return m_dir.filePath(QStringLiteral("calls.txt")); }
    QStringList calls() const
    {
        QFile record(recordPath());
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

}  // namespace kvtest
