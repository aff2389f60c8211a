#pragma once
// The devices a request names, and the checks that they exist and that a customer holds them.

#include "http/router.h"

#include <QStringList>

#include <optional>

namespace kvsim {

// The ids in the first of the fields that holds any: split at ',', trimmed, repeats dropped.
QStringList deviceIdsOf(const SimRequest& request, const QStringList& fields);

// A refusal naming the first id that is no device of the pool; nothing when there are ids and all are.
std::optional<SimReply> refuseUnknown(const RouteContext& ctx, const QStringList& ids);

// The device when the session may act on it (its own, shared with it, or any for staff), else null.
const Device* visibleDevice(const RouteContext& ctx, const QString& id);

// A refusal naming the first id that is no device the session may act on; nothing when all are.
std::optional<SimReply> refuseInvisible(const RouteContext& ctx, const QStringList& ids);

// A device command's targets: 1 to 100 ids, each a device the session may act on.
std::optional<SimReply> refuseCommandTargets(const RouteContext& ctx, const QStringList& ids);

// A refusal naming the first id that is not a device leased to the session's account; nothing when
// there are ids and all are.
std::optional<SimReply> refuseUnheld(const RouteContext& ctx, const QStringList& ids);

}  // namespace kvsim
