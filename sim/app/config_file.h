#pragma once
// The config file: the same settings as the command line.
//
// JSON:  {"staff": {"NAME": "PASS"}, "customers": {"NAME": "PASS"},
//         "devices": 24, "seed": 1, "admin-port": 60001, "user-port": 60002}
// INI:   keys devices, seed, admin-port, user-port before any section;
//        sections [staff] and [customers] with NAME=PASS lines; ';' and '#' start comments.
// A file whose name ends in .json, or whose first character is '{', is read as JSON.

#include "app/options.h"

namespace kvsim {

bool loadConfigFile(const QString& path, SimOptions* options, QString* error);

}  // namespace kvsim
