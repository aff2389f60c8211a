#pragma once
// Cost of putting devices on the wall one by one in a customer's signed-in shell, the devices page
// showing the wall and the personal folder rail, which can be left unmade to see what it costs.

#include <QString>
#include <optional>

struct ToggleCost {
    double callNs = 0;  // the call alone, with every binding it sets off
    double frameNs = 0;  // the call and the events after it (layout, painting), until the next toggle
};

// app.devices.toggleOnWall over `toggles` ids, best of `runs`, signed in as a customer whose fleet is
// replaced by `devices` devices in `folders` folders (a tenth of them lent out, a tenth lent in), with
// the personal rail shown or not made at all.
std::optional<ToggleCost> railToggleCost(const QString& apiBase, const QString& user, const QString& password,
                                         int devices, int folders, bool railShown, int toggles, int runs,
                                         QString* error);
