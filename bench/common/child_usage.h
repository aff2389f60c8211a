#pragma once
// A peer program run as a child, measured by the kernel (wait4): its CPU time over all its threads
// and its peak resident memory. A fair figure for a program we cannot instrument, such as ffmpeg.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ChildUsage {
    bool ok = false;
    int exitCode = -1;  // -1 when ended by a signal
    double cpuSeconds = 0;  // user + system
    double wallSeconds = 0;
    long peakRssKb = 0;
    std::string error;
};

struct ChildRun {
    std::vector<std::string> argv{};  // argv[0] is looked up on PATH
    std::vector<std::string> extraEnv{};  // "NAME=value", over this process's environment
    // Ended with SIGTERM after this long; empty: runs to its end.
    std::optional<std::chrono::milliseconds> limit{};
    // Where the child's standard output and error go (a descriptor of this process); -1: discarded.
    int outputFd = -1;
    // Called with the child's pid once it runs, before it is waited for.
    std::function<void(long pid)> onStart{};
};

ChildUsage runChild(const ChildRun& run);
// Several children at once, each measured on its own (and each ended at its own limit).
std::vector<ChildUsage> runChildren(const std::vector<ChildRun>& runs);

// CPU time (user + system) of this whole process so far.
double processCpuSeconds();
// The same of another running process (from /proc); -1 when it cannot be read.
double processCpuSecondsOf(long pid);
// Peak resident memory of this process so far.
long processPeakRssKb();
