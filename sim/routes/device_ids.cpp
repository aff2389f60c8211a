/*
 * Reads device ids out of a request and decides whether the session may use them. The refuse
 * functions share one convention: an empty optional means go on, a filled one is the reply to send
 * back at once. They only read the fleet, so a handler can run them before it changes anything.
 */
#include "routes/device_ids.h"

namespace kvsim {

QStringList deviceIdsOf(const SimRequest& request, const QStringList& fields)
{
    // Fields are tried in the order given and never merged. For example " 7, 8,7" gives 7 and 8.
    QStringList ids;
    for (const QString& field : fields) {
        for (const QString& part : request.param(field).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString id = part.trimmed();
            if (!id.isEmpty() && !ids.contains(id))
                ids << id;
        }
        // A field of only commas or blanks yields no id, so the next field still gets its turn.
        if (!ids.isEmpty())
            break;
    }
    return ids;
}

std::optional<SimReply> refuseUnknown(const RouteContext& ctx, const QStringList& ids)
{
    if (ids.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请选择设备"));
    for (const QString& id : ids) {
        if (!ctx.state.fleet.find(id))
            return SimReply::fail(Code::NotFound, QStringLiteral("设备 %1 不存在").arg(id));
    }
    return std::nullopt;
}

// Null covers both an unknown id and a device hidden from the session, so callers answer the two
// alike.
const Device* visibleDevice(const RouteContext& ctx, const QString& id)
{
    const Device* device = ctx.state.fleet.find(id);
    return device && Fleet::visible(*device, ctx.session->role, ctx.session->account) ? device : nullptr;
}

// An empty list passes, so callers that need a target must check for one themselves.
std::optional<SimReply> refuseInvisible(const RouteContext& ctx, const QStringList& ids)
{
    for (const QString& id : ids) {
        if (!visibleDevice(ctx, id))
            return SimReply::fail(Code::Forbidden, QStringLiteral("无权操作设备 %1").arg(id));
    }
    return std::nullopt;
}

std::optional<SimReply> refuseCommandTargets(const RouteContext& ctx, const QStringList& ids)
{
    // Both ends are included: 100 ids pass, 101 are refused.
    if (ids.isEmpty() || ids.size() > 100)
        return SimReply::fail(Code::BadRequest, QStringLiteral("设备数量须为 1 到 100 台"));
    return refuseInvisible(ctx, ids);
}

// Stricter than refuseInvisible: a device shared with the account is visible to it but is refused
// here, because its holder is someone else.
std::optional<SimReply> refuseUnheld(const RouteContext& ctx, const QStringList& ids)
{
    if (ids.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请选择设备"));
    for (const QString& id : ids) {
        const Device* device = ctx.state.fleet.find(id);
        if (!device || device->holder != ctx.session->account)
            return SimReply::fail(Code::Forbidden, QStringLiteral("无权操作设备 %1").arg(id));
    }
    return std::nullopt;
}

}  // namespace kvsim
