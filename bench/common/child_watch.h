#pragma once
// A program watched through its output: from its start to the line it prints when it shows its first
// frame (start-up), then for a fixed span of playing (steady), after which it is ended. CPU time is
// read from /proc at both points, so the two phases are told apart and its shutdown counts in neither.

#include "child_usage.h"

#include <chrono>
#include <string>

struct WatchRun {
    ChildRun run;  // its output is taken over by the watch
    std::string firstFrameText;  // part of the line printed on the first shown frame
    std::chrono::milliseconds steady{5000};
    std::chrono::milliseconds startLimit{30000};  // no first frame by then: a failed run
};

struct WatchUsage {
    ChildUsage total;  // the whole run, as the kernel counted it (peak memory)
    double startupCpuSeconds = 0;  // process start to first frame
    double startupWallSeconds = 0;
    double steadyCpuSeconds = 0;
    double steadyWallSeconds = 0;
    std::string error;  // empty when both phases were measured

    double steadyCpuPerSecond() const { return steadyWallSeconds > 0 ? steadyCpuSeconds / steadyWallSeconds : 0; }
};

WatchUsage watchChild(WatchRun watch);
