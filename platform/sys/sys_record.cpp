#include "platform/sys/sys_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace kv::sys::detail {

bool recordRequest(std::string_view verb, const std::string& argument)
{
    const char* record = std::getenv("KV_SYS_RECORD");
    if (!record || !*record)
        return false;
    const std::string line = std::string(verb) + ' ' + argument + '\n';
    const int fd = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // One write to an O_APPEND file: lines of several processes never interleave. A record that
    // cannot be written still means a test asked for one: nothing is started either way.
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
    }
    return true;
}

}  // namespace kv::sys::detail
