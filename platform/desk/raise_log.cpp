#include "platform/desk/raise_log.h"

#include "platform/desk/directory.h"
#include "platform/desk/log.h"
#include "platform/sys/save_whole.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kv::desk::detail {

namespace {

// A record line is at most 54 bytes: past this size the file holds well over the records kept.
constexpr off_t kTrimAtBytes = 32 * 1024;

// False once a trim has renamed another file over the path: the lock taken is on a dropped file.
bool stillNamedBy(int fd, const std::string& path)
{
    struct stat held { };
    struct stat named { };
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

// Under the log's lock: the newest records replace the file whole, so readers never see it torn.
void keepNewest(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The kept records start after the newline that ends the record before them.
    std::size_t start = text.size(), lines = 0;
    while (start > 0 && !(text[start - 1] == '\n' && ++lines > kRaiseRecordsKept))
        --start;
    if (!kv::sys::saveWhole(path, std::string_view(text).substr(start)))
        qCWarning(lcDesk) << "cannot trim the raise record" << path.c_str();
}

}  // namespace

void appendRaiseRecord(const std::string& directory, const RaiseRecord& record)
{
    const std::string path = raiseLogPath(directory);
    const std::string line = std::to_string(record.window) + ' ' + std::to_string(record.flags) + ' '
        + std::to_string(record.senderPid) + ' ' + std::to_string(record.ownerPid) + '\n';
    // Every writer holds the file's lock: no line goes to a file that a trim is replacing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
            qCWarning(lcDesk) << "cannot open the raise record" << path.c_str() << std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (!stillNamedBy(fd, path)) {
            ::close(fd);
            continue;
        }
        struct stat info { };
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            qCWarning(lcDesk) << "cannot record raise request in" << path.c_str() << std::strerror(errno);
        else if (::fstat(fd, &info) == 0 && info.st_size > kTrimAtBytes)
            keepNewest(path);
        ::close(fd);
        return;
    }
    qCWarning(lcDesk) << "raise request not recorded: the record kept being replaced";
}

std::vector<RaiseRecord> readRaiseRecords(const std::string& directory)
{
    std::vector<RaiseRecord> records;
    std::ifstream file(raiseLogPath(directory));
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        RaiseRecord record;
        if (fields >> record.window >> record.flags >> record.senderPid >> record.ownerPid)
            records.push_back(record);
    }
    return records;
}

}  // namespace kv::desk::detail
