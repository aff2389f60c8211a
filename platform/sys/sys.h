#pragma once
// Desktop services of the system: here, showing a folder in the desktop's file manager.

#include <QString>

namespace kv::sys {

// Hands the folder, as a local-file URL, to xdg-open (found on the PATH) and does not wait for it.
// False with a reason when the opener is missing or cannot be started; what the file manager does
// afterwards is not awaited.
bool openFolder(const QString& folder, QString* error);

}  // namespace kv::sys
