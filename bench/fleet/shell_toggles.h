#pragma once
// Cost of ticking devices one by one with the whole signed-in shell on screen: the real Main.qml on
// the devices page (wall, staff rail) with the hidden workbench page alive behind it, every binding
// that follows the selection included.

#include <QString>
#include <optional>

// Nanoseconds per app.toggleSelect over `toggles` ids spread over the fleet, best of `runs`; the
// events between toggles (painting, timers) are run but not counted. Nothing, with *error, when the
// sign-in or the window fails.
std::optional<double> shellToggleCostNs(const QString& apiBase, const QString& user, const QString& password,
                                        int toggles, int runs, QString* error);
