#pragma once
// Installs a verified update package once the program that downloaded it has ended: a fixed /bin/sh
// script, written to the pending folder and started detached, with every path passed as an argument
// (never written into the script's text). It waits for the program's process to end, unpacks the
// package with unzip into "extract", takes the archive root as the payload unless the root lacks the
// program and its first folder holds it, and starts the program again after copying the payload over
// the installation. It refuses, before it touches the installation, a package holding a link, an
// absolute name or one that climbs out ("../"), an entry whose target in the installation is a link
// or lies under one, a file where the installation has a folder or the reverse, and a package without
// the program as a file. The copy writes every new file beside its target first and renames them
// into place only when all are written, keeping the old files aside until every rename succeeded. A
// refusal or a failing step appends one line to "apply_update.log" in the pending folder, leaves the
// installation as it was, removes what was unpacked and starts the installed program as it is.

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
