/*
 * Writes a shell script and starts it as a separate process, which swaps the installation's files
 * after the calling program has ended. The two halves meet only in the positional arguments. The
 * script keeps its state in lists beside the extract folder: a target enters the staged list
 * before its copy begins and a new folder enters the made list once created, so undo knows what to
 * reverse. Its placing variable, empty while copying and 1 while renaming, tells undo whether
 * targets themselves may have changed. The loops read these lists by redirection, not through a
 * pipe, so an exit inside one ends the whole script.
 */
#include "platform/sys/update_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace kv::sys {

namespace {

// Arguments: package, extract folder, installation folder, program file name, process id, log file.
// Nothing in the installation is touched until the whole package has passed its checks; then every
// new file is written beside its target, and only when all are written is each old file renamed
// aside and the new one renamed into place, so a failure at any step leaves the old installation.
constexpr char kScript[] = R"(#!/bin/sh
zip=$1 extract=$2 install=$3 exe=$4 pid=$5 log=$6
listing=$extract.listing entries=$extract.entries staged=$extract.staged made=$extract.made placing=
fail() {
    echo "$(date '+%Y-%m-%d %H:%M:%S') update not installed: $*" >>"$log"
    rm -rf "$extract" "$listing" "$entries" "$staged" "$made"
    cd "$install" && "./$exe" >/dev/null 2>&1 &
    exit 1
}
# Puts the installation back: staged files removed, kept old files renamed back over the new ones,
# new files without an old one removed, the folders this run made removed.
undo() {
    while IFS= read -r t; do
        if [ -n "$placing" ] && [ -e "$t.kv-old" ]; then
            mv -f "$t.kv-old" "$t" || echo "cannot put back $t" >>"$log"
        elif [ -n "$placing" ] && [ ! -e "$t.kv-new" ]; then
            rm -f "$t"
        fi
        rm -f "$t.kv-new"
    done <"$staged"
    LC_ALL=C sort -r "$made" | while IFS= read -r d; do rmdir "$d"; done
    fail "$@"
}
while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
rm -rf "$extract" && mkdir -p "$extract" || fail "cannot prepare $extract"

# Names and kinds are checked before unzip runs: it would drop a climbing or absolute part of a name
# silently, and it makes a link entry a link.
unzip -Z1 "$zip" >"$entries" 2>/dev/null || fail "cannot read $zip"
unzip -Z "$zip" 2>/dev/null | sed -n "3,$(($(wc -l <"$entries") + 2))p" | cut -c1 | paste -d '|' - "$entries" \
    | tr '\\' / >"$listing" || fail "cannot read $zip"
while IFS= read -r line; do
    name=${line#?|}
    case $name in
    /*) fail "$name: is an absolute path" ;;
    .. | ../* | */.. | */../*) fail "$name: climbs out of the package" ;;
    esac
    [ "${line%%|*}" = l ] && fail "$name: is a link"
done <"$listing"
unzip -q -o "$zip" -d "$extract" >>"$log" 2>&1 || fail "cannot unpack $zip"

payload=$extract
if [ ! -f "$extract/$exe" ]; then
    inner=$(LC_ALL=C find "$extract" -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort | head -n 1)
    if [ -n "$inner" ] && [ -f "$inner/$exe" ]; then payload=$inner; fi
fi
cd "$payload" || fail "cannot enter $payload"
[ -f "$exe" ] && [ ! -L "$exe" ] || fail "$exe: is not in the package as a file"
# Folders come before what they hold, so a link in the installation is met before anything under it.
LC_ALL=C find . -mindepth 1 | sed 's|^\./||' >"$entries" || fail "cannot list $payload"
while IFS= read -r p; do
    t=$install/$p
    if [ -L "$t" ]; then
        fail "$p: is a link in the installation"
    elif [ -d "$p" ] && [ ! -L "$p" ]; then
        [ -e "$t" ] && [ ! -d "$t" ] && fail "$p: is a folder in the package and a file in the installation"
    elif [ -f "$p" ] && [ ! -L "$p" ]; then
        [ -d "$t" ] && fail "$p: is a file in the package and a folder in the installation"
        case $p in *.kv-new | *.kv-old) fail "$p: bears a name the update keeps for itself" ;; esac
    else
        fail "$p: is neither a file nor a folder"
    fi
done <"$entries"

: >"$staged" && : >"$made" || fail "cannot write beside $extract"
while IFS= read -r p; do
    t=$install/$p
    if [ -d "$p" ]; then
        if [ ! -d "$t" ]; then
            mkdir "$t" || undo "cannot create $t"
            echo "$t" >>"$made"
        fi
    else
        rm -f "$t.kv-new" "$t.kv-old" || undo "cannot clear the way for $t"
        echo "$t" >>"$staged"
        cp -p "$p" "$t.kv-new" || undo "cannot write $t.kv-new"
    fi
done <"$entries"
placing=1
while IFS= read -r t; do
    if [ -e "$t" ]; then mv -f "$t" "$t.kv-old" || undo "cannot move $t aside"; fi
    mv -f "$t.kv-new" "$t" || undo "cannot put $t in place"
done <"$staged"
while IFS= read -r t; do rm -f "$t.kv-old"; done <"$staged"
rm -f "$listing" "$entries" "$staged" "$made"
cd "$install" && "./$exe" >/dev/null 2>&1 &
)";

}  // namespace

// True means only that the shell has started, not that the update is installed. The script first
// polls waitPid with kill -0 every 0.2 seconds, so nothing is unpacked until that process ends.
// error must point to a string; it is written only on failure.
bool startUpdateRunner(const UpdateInstall& install, QString* error)
{
    // Absolute, since the script works from inside the payload.
    const QDir work(QDir(install.workDir).absolutePath());
    const QString scriptPath = work.filePath(QStringLiteral("apply_update.sh"));
    QSaveFile script(scriptPath);
    // The steps stop at the first failure, and a short write counts as one. The minus 1 leaves out
    // the array's closing zero byte, which write() does not send. QSaveFile puts the text in place
    // only at commit, so the shell cannot meet a half-written script.
    if (!script.open(QIODevice::WriteOnly) || script.write(kScript) != qint64(sizeof kScript - 1) || !script.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(scriptPath, script.errorString());
        return false;
    }
    QProcess runner;
    // Naming the shell as the program means the script file needs no execute permission.
    runner.setProgram(QStringLiteral("/bin/sh"));
    // The shell takes scriptPath as $0 and the rest as $1 to $6, so their order must match the
    // assignments at the script's top. With /tmp/p as the work folder, $2 is /tmp/p/extract and
    // the staged list becomes /tmp/p/extract.staged. Each entry arrives as one argument, so spaces
    // in paths need no quoting here.
    runner.setArguments({scriptPath, QFileInfo(install.package).absoluteFilePath(),
                         work.filePath(QStringLiteral("extract")), QDir(install.installDir).absolutePath(),
                         install.program, QString::number(install.waitPid),
                         work.filePath(QStringLiteral("apply_update.log"))});
    runner.setWorkingDirectory(install.workDir);
    // The script outlives this process, so it must not hold on to its terminal or pipes. Only what
    // the script itself redirects to the log is kept.
    runner.setStandardInputFile(QProcess::nullDevice());
    runner.setStandardOutputFile(QProcess::nullDevice());
    runner.setStandardErrorFile(QProcess::nullDevice());
    if (!runner.startDetached()) {
        *error = QStringLiteral("cannot start /bin/sh: %1").arg(runner.errorString());
        return false;
    }
    return true;
}

}  // namespace kv::sys
