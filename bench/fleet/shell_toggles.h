#pragma once
// Cost of ticking devices one by one with the whole signed-in shell on screen: the real Main.qml on
// the devices page with the hidden workbench page alive behind it, every binding that follows the
// selection or the wall included. As staff the page shows the wall and the staff rail; as a customer
// the wall and the personal folder rail, which can be left unmade to see what it costs.

#include <QString>
#include <optional>

struct ToggleCost {
    double callNs = 0;  // the call alone, with every binding it sets off
    double frameNs = 0;  // the call and the events after it (layout, painting), until the next toggle
};

// app.toggleSelect over `toggles` ids spread over the fleet, best of `runs`, signed in as staff.
// Nothing, with *error, when the sign-in or the window fails.
std::optional<ToggleCost> shellToggleCost(const QString& apiBase, const QString& user, const QString& password,
                                          int toggles, int runs, QString* error);

// app.devices.toggleOnWall over `toggles` ids, best of `runs`, signed in as a customer whose fleet is
// replaced by `devices` devices in `folders` folders (a tenth of them lent out, a tenth lent in), with
// the personal rail shown or not made at all.
std::optional<ToggleCost> railToggleCost(const QString& apiBase, const QString& user, const QString& password,
                                         int devices, int folders, bool railShown, int toggles, int runs,
                                         QString* error);
