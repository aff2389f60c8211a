#include "child_usage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

}  // namespace

ChildUsage runChild(const ChildRun& run)
{
    ChildUsage usage;
    // The extra variables replace those of the same name.
    std::vector<std::string> env = run.extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(run.extraEnv.begin(), run.extraEnv.end(),
                         [&](const std::string& x) { return x.starts_with(name); }))
            env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : run.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (run.outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, run.outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, run.outputFd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        usage.error = run.argv[0] + ": " + std::strerror(spawned);
        return usage;
    }
    if (run.onStart)
        run.onStart(pid);
    int status = 0;
    rusage ru{};
    for (;;) {
        const pid_t done = wait4(pid, &status, run.limit ? WNOHANG : 0, &ru);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            usage.error = std::strerror(errno);
            return usage;
        }
        if (run.limit && std::chrono::steady_clock::now() - started >= *run.limit) {
            kill(pid, SIGTERM);
            wait4(pid, &status, 0, &ru);
            break;
        }
        if (run.limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    usage.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    usage.ok = true;
    usage.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usage.cpuSeconds = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    usage.peakRssKb = ru.ru_maxrss;
    return usage;
}

double processCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

double processCpuSecondsOf(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name in parentheses may hold blanks; utime and stime are fields 14 and 15.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

long processPeakRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
