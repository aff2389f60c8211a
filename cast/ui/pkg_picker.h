// The viewer's own package dialog ("KvPcPkgPick"), opened when the shelves have loaded and no shell
// took the install command.
#pragma once

#include "cast/session/pkg_shelf.h"
#include "platform/win/win.h"

#include <string>

namespace kvcast {

// A line of the dialog's list: name, two blanks, the shelf in brackets, and the install profile
// when it is known (neither empty nor "unknown").
std::string pkgPickerLine(const PkgEntry& entry);

// WM_CAST_PKG_LIST: with no package, the box "货架没有可装的包。…"; otherwise the modal dialog
// over the cast window, which is disabled meanwhile; the chosen package is installed.
void showPackagePicker(kv::win::Hwnd window);

// The install of a package: offered to the shell while group sync is on, else this device's own
// request on a thread of its own.
void installPkgEntry(const PkgEntry& entry);

}  // namespace kvcast
