/*
 * Follows the /proc/self/exe link, so the result does not depend on the working directory or
 * argv[0].
 */
#include "cast/session/program_dir.h"

#include <system_error>

namespace kvcast {

std::filesystem::path programDirectory()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path())
        return {};
    return exe.parent_path();
}

}  // namespace kvcast
