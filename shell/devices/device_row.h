#pragma once

#include <QString>

// One device of the fleet as the backend lists it, plus the three UI flags the list model carries
// across reloads by device id. A plain value: the list model stores rows by value.
struct DeviceRow {
    QString deviceId;
    QString name;
    QString room;
    QString status;  // expiry time or a lease/operations label; display and expiry sort only
    QString probeSeverity;
    QString authPeer;  // the other account of a sharing grant
    bool isShared = false;  // shared to the signed-in account by its owner
    int folderId = 0;  // 0 is the default folder
    QString folderLabel;
    QString holder;  // lessee (staff view)
    bool leaseIdle = false;
    int opsGroupId = 0;  // staff work group; 0 when none

    bool selected = false;
    bool onWall = false;
    bool castOpen = false;

    bool operator==(const DeviceRow&) const = default;
};
