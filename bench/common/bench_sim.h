#pragma once
// kv-sim for the benchmarks that stream from it: the staff account they sign in with and the ids of
// the fleet's first devices. Header-only: only the benchmarks that link kv_test_support include it.

#include "sim_process.h"

#include <cstdio>

inline kvtest::SimOptions benchSimOptions(int devices, quint64 seed)
{
    return {.staff = {{"bench", "bench-pw"}}, .devices = devices, .seed = seed};
}

// Starts the sim, signs in and lists count devices; false with the reason printed.
inline bool startBenchSim(kvtest::SimProcess& sim, int count, QString& token, QStringList& ids)
{
    if (!sim.start()) {
        std::fprintf(stderr, "kv-sim: %s\n", qPrintable(sim.errorString()));
        return false;
    }
    token = sim.staffToken("bench", "bench-pw");
    ids = sim.staffDeviceIds(token, count);
    if (ids.size() < count) {
        std::fprintf(stderr, "kv-sim listed %lld devices, %d needed\n", static_cast<long long>(ids.size()), count);
        return false;
    }
    return true;
}
