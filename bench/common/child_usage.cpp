/*
 * Starts child programs with posix_spawnp and takes their exit status, CPU time and peak memory
 * from wait4, for one child or several side by side. runChildren first starts them all, then goes
 * round those still running until none is left. In its pid table 0 marks a child that could not be
 * started or is done with, and a child's figures are filled in just before its pid is cleared. The
 * remaining functions read CPU time or memory of this process through getrusage, and CPU time of
 * another one through /proc.
 */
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

// Starts the child; pid 0 and the reason in usage.error when it could not.
pid_t spawnChild(const ChildRun& run, ChildUsage& usage)
{
    // The extra variables replace those of the same name.
    std::vector<std::string> env = run.extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=', so an extra PATHX=1 does not push out the inherited PATH.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(run.extraEnv.begin(), run.extraEnv.end(),
                         [&](const std::string& x) { return x.starts_with(name); }))
            env.push_back(entry);
    }
    // These arrays only point into run.argv and env, so neither may change before the spawn
    // returns; both end with the null that exec requires.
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
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, so the return value is what
    // strerror gets.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        usage.error = run.argv[0] + ": " + std::strerror(spawned);
        return 0;
    }
    return pid;
}

// Called right after the child was reaped, since the wall time runs up to this moment; a polled
// child's figure can include part of a sleep.
void takeUsage(ChildUsage& usage, int status, const rusage& ru, std::chrono::steady_clock::time_point started)
{
    usage.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    usage.ok = true;
    usage.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usage.cpuSeconds = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    usage.peakRssKb = ru.ru_maxrss;
}

}  // namespace

std::vector<ChildUsage> runChildren(const std::vector<ChildRun>& runs)
{
    std::vector<ChildUsage> usages(runs.size());
    std::vector<pid_t> pids(runs.size(), 0);
    std::vector<std::chrono::steady_clock::time_point> started(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        started[i] = std::chrono::steady_clock::now();
        pids[i] = spawnChild(runs[i], usages[i]);
        if (pids[i] != 0 && runs[i].onStart)
            runs[i].onStart(pids[i]);
    }
    auto running = [&] { return std::count_if(pids.begin(), pids.end(), [](pid_t pid) { return pid != 0; }); };
    while (const auto left = running()) {
        bool anyLimit = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (pids[i] == 0)
                continue;
            anyLimit = anyLimit || runs[i].limit;
            // One child without a time limit is waited for outright, which times its end exactly.
            const bool block = left == 1 && !runs[i].limit;
            int status = 0;
            rusage ru{};
            // WNOHANG gives 0 while the child runs and an interrupted wait gives -1; in both cases
            // the child is looked at again in the next pass, unless its limit is up.
            const pid_t done = wait4(pids[i], &status, block ? 0 : WNOHANG, &ru);
            if (done < 0 && errno != EINTR) {
                usages[i].error = std::strerror(errno);
                pids[i] = 0;
                continue;
            }
            if (done != pids[i] && runs[i].limit && std::chrono::steady_clock::now() - started[i] >= *runs[i].limit) {
                kill(pids[i], SIGTERM);
                // Waiting here reaps the child and fills ru, so a child ended at its limit still
                // has its CPU time and memory reported.
                wait4(pids[i], &status, 0, &ru);
            } else if (done != pids[i]) {
                continue;
            }
            takeUsage(usages[i], status, ru, started[i]);
            pids[i] = 0;
        }
        // Counted again after the pass, so nothing is slept away once the last child is reaped.
        if (running())
            std::this_thread::sleep_for(std::chrono::milliseconds(anyLimit ? 20 : 5));
    }
    return usages;
}

ChildUsage runChild(const ChildRun& run)
{
    return runChildren({run}).front();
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
    // Two characters past the ')' begins field 3; the loop skips fields 3 to 13, which leaves 14
    // and 15 for the next two reads.
    std::istringstream fields(line.substr(close + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return -1;
    // The kernel gives clock ticks: at 100 a second, 150 user and 50 system ticks make 2 s.
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

long processPeakRssKb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
