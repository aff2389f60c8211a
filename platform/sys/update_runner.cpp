/*
 * Writes a fixed shell script into the pending folder and launches it detached, so that it can
 * outlive this program and replace its files. The C++ side reports only whether the script was
 * written and started; later failures reach the script's log alone.
 */
#include "platform/sys/update_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace kv::sys {

namespace {

// Arguments: package, extract folder, installation folder, program file name, process id, log file.
constexpr char kScript[] = R"(#!/bin/sh
zip=$1 extract=$2 install=$3 exe=$4 pid=$5 log=$6
fail() {
    echo "$(date '+%Y-%m-%d %H:%M:%S') update not installed: $*" >>"$log"
    cd "$install" && "./$exe" >/dev/null 2>&1 &
    exit 1
}
while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
rm -rf "$extract" && mkdir -p "$extract" || fail "cannot prepare $extract"
unzip -q -o "$zip" -d "$extract" >>"$log" 2>&1 || fail "cannot unpack $zip"
payload=$extract
if [ ! -f "$extract/$exe" ]; then
    inner=$(LC_ALL=C find "$extract" -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort | head -n 1)
    if [ -n "$inner" ] && [ -f "$inner/$exe" ]; then payload=$inner; fi
fi
cd "$payload" || fail "cannot enter $payload"
find . -type d -exec sh -c 'for d do mkdir -p "$0/$d" || exit 1; done' "$install" {} + \
    || fail "cannot create folders in $install"
find . ! -type d -exec sh -c 'for f do cp -pP "$f" "$0/$f.kv-new" && mv -f "$0/$f.kv-new" "$0/$f" || exit 1; done' \
    "$install" {} + || fail "cannot copy into $install"
cd "$install" && "./$exe" >/dev/null 2>&1 &
)";

}  // namespace

// The folder workDir must already exist, as nothing here creates it, and error must not be null:
// both failure paths write through it.
bool startUpdateRunner(const UpdateInstall& install, QString* error)
{
    const QDir work(install.workDir);
    const QString scriptPath = work.filePath(QStringLiteral("apply_update.sh"));
    QSaveFile script(scriptPath);
    // The array's size counts the terminating NUL, which must not end up in the script, hence the
    // - 1.
    if (!script.open(QIODevice::WriteOnly) || script.write(kScript) != qint64(sizeof kScript - 1) || !script.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(scriptPath, script.errorString());
        return false;
    }
    QProcess runner;
    runner.setProgram(QStringLiteral("/bin/sh"));
    // The script reads these by position: scriptPath becomes $0, and the six after it are $1 to
    // $6, so their order must match the assignments on its first line.
    runner.setArguments({scriptPath, install.package, work.filePath(QStringLiteral("extract")), install.installDir,
                         install.program, QString::number(install.waitPid),
                         work.filePath(QStringLiteral("apply_update.log"))});
    runner.setWorkingDirectory(install.workDir);
    runner.setStandardInputFile(QProcess::nullDevice());
    runner.setStandardOutputFile(QProcess::nullDevice());
    runner.setStandardErrorFile(QProcess::nullDevice());
    // The script waits for waitPid to end, so waiting here for the script would block both when
    // that is this process.
    if (!runner.startDetached()) {
        *error = QStringLiteral("cannot start /bin/sh: %1").arg(runner.errorString());
        return false;
    }
    return true;
}

}  // namespace kv::sys
