/*
 * Picks the desktop directory, checks that it belongs to this user, closes it to others, and
 * builds the paths inside it. openDirectory() touches the file system on each call. The path
 * functions only join strings, so they create and check nothing.
 */
#include "platform/desk/directory.h"

#include "platform/desk/log.h"

#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kv::desk::detail {

namespace {

std::string defaultDirectory()
{
    // Qt's runtime location is $XDG_RUNTIME_DIR, or a private folder it makes when that is unset.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime.toStdString() + "/kvpc-desk";
}

}  // namespace

std::optional<std::string> openDirectory()
{
    const char* configured = std::getenv("KV_DESK_DIR");
    // An empty KV_DESK_DIR counts as unset.
    const std::string path = configured && *configured ? std::string(configured) : defaultDirectory();
    if (path.empty()) {
        qCCritical(lcDesk) << "no desktop directory: neither KV_DESK_DIR nor a runtime directory";
        return std::nullopt;
    }
    // An existing path is accepted here whatever its type, owner or mode, hence the checks below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        qCCritical(lcDesk) << "cannot create desktop directory" << path.c_str() << std::strerror(errno);
        return std::nullopt;
    }
    struct stat info { };
    // lstat reports a symbolic link as a link, so S_ISDIR fails for one.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        qCCritical(lcDesk) << "desktop directory is not a directory:" << path.c_str();
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid()) {
        qCCritical(lcDesk) << "desktop directory" << path.c_str() << "belongs to uid" << info.st_uid;
        return std::nullopt;
    }
    // For mode 0755 the mask leaves 0055, so chmod runs; 0700 leaves 0 and skips it.
    if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        qCCritical(lcDesk) << "cannot make desktop directory private:" << path.c_str();
        return std::nullopt;
    }
    return path;
}

std::string socketPath(const std::string& directory, pid_t pid, std::uint64_t startTime)
{
    // Pid 42 with start time 9000 gives 42-9000.sock.
    return directory + "/" + std::to_string(pid) + "-" + std::to_string(startTime) + ".sock";
}

std::string entryPath(const std::string& directory, std::uint64_t handle)
{
    return directory + "/" + std::to_string(handle) + kEntrySuffix;
}

std::string raiseLogPath(const std::string& directory)
{
    return directory + "/raise.log";
}

}  // namespace kv::desk::detail
