/*
 * Changes who may use a device by rewriting the holder, grantee and loanEnd fields of the fleet's
 * records. Each handler first checks the other account and the whole device list, and only then
 * updates, so a refused request changes no device at all. A loan leaves the holder in place and
 * adds a grantee with an end time; a transfer replaces the holder and wipes any loan. The handlers
 * read ctx.session, so they are registered for customer access only.
 */
#include "routes/sharing_routes.h"

#include "routes/device_ids.h"

namespace kvsim {

namespace {

constexpr int kLoanHoursUnit = 4;  // "dty": the loan's length is given in hours

// A refusal unless peer is another customer of the service and the terms were agreed to.
std::optional<SimReply> refusePeer(const RouteContext& ctx, const QString& peer)
{
    // The match is exact: "true" or " 1" counts as not agreed.
    if (ctx.request.param(QStringLiteral("agree")) != QLatin1String("1"))
        return SimReply::fail(Code::BadRequest, QStringLiteral("请先同意相关协议"));
    if (peer.isEmpty() || !ctx.state.accounts.find(Role::Customer, peer))
        return SimReply::fail(Code::NotFound, QStringLiteral("对方账号不存在"));
    if (peer == ctx.session->account)
        return SimReply::fail(Code::BadRequest, QStringLiteral("不能是自己的账号"));
    return std::nullopt;
}

// Lends whole hours only: a "dty" other than 4, or a "val" that is not a number of at least 1, is
// refused before any device is looked at.
SimReply lend(const RouteContext& ctx)
{
    const QString peer = ctx.request.param(QStringLiteral("user")).trimmed();
    if (const std::optional<SimReply> refused = refusePeer(ctx, peer))
        return *refused;
    bool ok = false;
    const int hours = ctx.request.param(QStringLiteral("val")).trimmed().toInt(&ok);
    if (ctx.request.param(QStringLiteral("dty")).trimmed().toInt() != kLoanHoursUnit || !ok || hours < 1)
        return SimReply::fail(Code::BadRequest, QStringLiteral("授权时长无效"));
    const QStringList ids = deviceIdsOf(ctx.request, {"ids", "sbids"});
    // This has to come before the lease check, which dereferences find(id) without testing it.
    if (const std::optional<SimReply> refused = refuseUnheld(ctx, ids))
        return *refused;
    // The widening to qint64 matters: 48 hours is 172800 seconds, but an int product would
    // overflow above 596523 hours.
    const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(qint64(hours) * 3600);
    for (const QString& id : ids) {
        // A loan may end exactly with the lease, but not after it. One device with too short a
        // lease refuses the whole request.
        if (ctx.state.fleet.find(id)->leaseEnd < end)
            return SimReply::fail(Code::BadRequest, QStringLiteral("设备 %1 的授权时长超过租期").arg(id));
    }
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [&](Device& d) {
            d.grantee = peer;
            d.loanEnd = end;
        });
    return SimReply::ok(QJsonObject{{"lent", int(ids.size())}});
}

// Ends the loans of the devices; byLender: the session's account lent them, else it borrowed them.
SimReply endLoans(const RouteContext& ctx, bool byLender)
{
    const QStringList ids = deviceIdsOf(ctx.request, {"ids", "sbids"});
    if (ids.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请选择设备"));
    for (const QString& id : ids) {
        const Device* d = ctx.state.fleet.find(id);
        // With a device held by A and lent to B, "user/authback" accepts only A and
        // "user/authuserback" only B. A device without a current loan is refused either way.
        if (!d || !Fleet::onLoan(*d) || (byLender ? d->holder : d->grantee) != ctx.session->account)
            return SimReply::fail(Code::Forbidden, QStringLiteral("设备 %1 没有可收回的授权").arg(id));
    }
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [](Device& d) {
            // Both fields are cleared together, so no end time stays behind without a grantee.
            d.grantee.clear();
            d.loanEnd = QDateTime();
        });
    return SimReply::ok(QJsonObject{{"returned", int(ids.size())}});
}

SimReply transfer(const RouteContext& ctx)
{
    // "touser" wins; "user" is read only when it is missing or blank.
    QString peer = ctx.request.param(QStringLiteral("touser")).trimmed();
    if (peer.isEmpty())
        peer = ctx.request.param(QStringLiteral("user")).trimmed();
    if (const std::optional<SimReply> refused = refusePeer(ctx, peer))
        return *refused;
    const QStringList ids = deviceIdsOf(ctx.request, {"sbids", "sbid"});
    if (const std::optional<SimReply> refused = refuseUnheld(ctx, ids))
        return *refused;
    // The new holder starts afresh: its default folder, no loan and no name of the old holder's.
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [&peer](Device& d) {
            // The lease end is not touched, so the new holder gets what is left of the running
            // lease.
            d.holder = peer;
            d.folderId = 0;
            d.name.clear();
            d.grantee.clear();
            d.loanEnd = QDateTime();
        });
    return SimReply::ok(QJsonObject{{"moved", int(ids.size())}});
}

}  // namespace

void addSharingRoutes(Router& router)
{
    router.add("POST", backendPath("user/authto"), Access::Customer, lend);
    router.add("POST", backendPath("user/authback"), Access::Customer,
               [](const RouteContext& ctx) { return endLoans(ctx, true); });
    router.add("POST", backendPath("user/authuserback"), Access::Customer,
               [](const RouteContext& ctx) { return endLoans(ctx, false); });
    router.add("POST", backendPath("client/move"), Access::Customer, transfer);
}

}  // namespace kvsim
