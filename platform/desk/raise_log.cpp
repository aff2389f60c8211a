#include "platform/desk/raise_log.h"

#include "platform/desk/directory.h"
#include "platform/desk/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kv::desk::detail {

void appendRaiseRecord(const std::string& directory, const RaiseRecord& record)
{
    const std::string path = raiseLogPath(directory);
    const std::string line = std::to_string(record.window) + ' ' + std::to_string(record.flags) + ' '
        + std::to_string(record.senderPid) + ' ' + std::to_string(record.ownerPid) + '\n';
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // One short write to an O_APPEND file: lines of several processes never interleave.
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        qCWarning(lcDesk) << "cannot record raise request in" << path.c_str() << std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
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
