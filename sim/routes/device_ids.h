#pragma once
// The devices a request names, and the check that a customer holds them.

#include "http/router.h"

#include <QStringList>

#include <optional>

namespace kvsim {

// The ids in the first of the fields that holds any: split at ',', trimmed, repeats dropped.
QStringList deviceIdsOf(const SimRequest& request, const QStringList& fields);

// A refusal naming the first id that is not a device leased to the session's account; nothing when
// there are ids and all are.
std::optional<SimReply> refuseUnheld(const RouteContext& ctx, const QStringList& ids);

}  // namespace kvsim
