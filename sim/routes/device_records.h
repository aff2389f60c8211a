#pragma once
// A device as each backend writes it. The two backends name the same facts differently, as the
// service's do: the customer side "sbid", "MName", "catalogue", "expire_time", "isShared", "auth",
// "group"; the staff side "devId" (a number), "m_name", "cataloguename", "expireTime", "leaseLabel",
// "OpsStateLabel", "ToUser", "opsGroupId", "probeSeverity".

#include "state/fleet.h"

#include <QJsonObject>

namespace kvsim {

QString leaseEndText(const QDateTime& end);  // "yyyy-MM-dd HH:mm:ss", UTC

// viewer: the customer whose list this is; a device shared with it reads isShared 1 and names its
// owner in auth, one it shares out names the other account.
QJsonObject customerRecord(const Device& device, const QString& viewer, const Fleet& fleet);
// "leaseLabel": "租用中" while leased; an idle device's pool state, "空闲" when it is in plain order.
QString leaseLabel(const Device& device);
QJsonObject staffRecord(const Device& device);

}  // namespace kvsim
