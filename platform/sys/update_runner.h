#pragma once
// Installs a verified update package once the program that downloaded it has ended: a fixed /bin/sh
// script, written to the pending folder and started detached, with every path passed as an argument
// (never written into the script's text). It waits for the program's process to end, unpacks the
// package with unzip into "extract", takes the archive root as the payload unless the root lacks the
// program and its first folder holds it, copies the payload over the installation (each file written
// beside its target, then renamed over it, so no running program is written into) and starts the
// program again. A failing step appends a line to "apply_update.log" in the pending folder and starts
// the installed program as it is.

#include <QString>

namespace kv::sys {

struct UpdateInstall {
    QString package;  // the verified ZIP archive
    QString workDir;  // the pending folder: script, "extract" and log go here
    QString installDir;  // the folder the payload is copied over
    QString program;  // file name of the program, in the package and in installDir
    qint64 waitPid = 0;  // the process whose end the runner waits for
};

// Writes "apply_update.sh" to workDir and starts it. False with the reason when the script cannot be
// written or /bin/sh cannot be started.
bool startUpdateRunner(const UpdateInstall& install, QString* error);

}  // namespace kv::sys
