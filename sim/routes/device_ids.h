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

// A refusal naming the first id that is not a device leased to the session's account; nothing when
// there are ids and all are.
std::optional<SimReply> refuseUnheld(const RouteContext& ctx, const QStringList& ids);

}  // namespace kvsim
