/*
 * Lets staff swap, probe and relabel devices of the pool. Each handler turns the request into a
 * list of device ids, checks every id, and only then changes the fleet, so a refusal leaves all
 * devices as they were. The checks also protect the later lookups, which dereference
 * fleet.find(id) without testing it. The opsState text written by setOpsState is read back by
 * swappable, which ties the two operations together.
 */
#include "routes/staff_ops_routes.h"

#include "routes/device_ids.h"

#include <QJsonArray>

#include <algorithm>
#include <set>

namespace kvsim {

namespace {

// Idle devices under repair are not handed to customers.
bool swappable(const Device& d)
{
    // The text must stay equal to the label that opsStateLabel gives for 30, or devices under
    // repair would be handed out.
    return d.holder.isEmpty() && d.opsState != u"维修中";
}

// For each outgoing device the first swappable idle device of its model, each taken once; empty when
// the pool runs short.
QStringList sameModelIncoming(const Fleet& fleet, const QStringList& outgoing)
{
    // Results keep the order of the outgoing list, because switchDevices pairs the two lists by
    // position.
    QStringList incoming;
    std::set<QString> taken;
    for (const QString& id : outgoing) {
        // Every id must exist in the fleet; switchDevices has checked that before it calls here.
        const QString& model = fleet.find(id)->model;
        const auto it = std::find_if(fleet.devices().begin(), fleet.devices().end(), [&](const Device& d) {
            // Without the taken set, two outgoing devices of one model would both get the same
            // first idle device.
            return swappable(d) && d.model == model && !taken.count(d.id);
        });
        // A partial match is dropped: if three devices are needed and two are found, the result is
        // empty and nothing is swapped.
        if (it == fleet.devices().end())
            return {};
        taken.insert(it->id);
        incoming << it->id;
    }
    return incoming;
}

// Collects the full incoming list, chosen by model or named by the caller, before the first lease
// moves.
SimReply switchDevices(const RouteContext& ctx)
{
    const QString user = ctx.request.param(QStringLiteral("user")).trimmed();
    const QStringList outgoing = deviceIdsOf(ctx.request, {"oids"});
    if (user.isEmpty() || outgoing.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请指定客户与换出设备"));
    Fleet& fleet = ctx.state.fleet;
    for (const QString& id : outgoing) {
        const Device* d = fleet.find(id);
        // An unknown device and one held by someone else get the same answer.
        if (!d || d->holder != user)
            return SimReply::fail(Code::Forbidden, QStringLiteral("设备 %1 不是 %2 的在租设备").arg(id, user));
    }
    QStringList incoming;
    if (ctx.request.param(QStringLiteral("mode")) == QLatin1String("same_cate")) {
        incoming = sameModelIncoming(fleet, outgoing);
        // The outgoing list is known not to be empty here, so an empty result can only mean a
        // shortage.
        if (incoming.isEmpty())
            return SimReply::fail(Code::NotFound, QStringLiteral("同型号空闲设备不足"));
    } else {
        incoming = deviceIdsOf(ctx.request, {"cids"});
        // The counts must match because the swap loop reads both lists with one index.
        if (incoming.size() != outgoing.size())
            return SimReply::fail(Code::BadRequest, QStringLiteral("换入设备数与换出设备数不符"));
        for (const QString& id : incoming) {
            const Device* d = fleet.find(id);
            // Named devices must be idle and not under repair, but their model is not compared.
            if (!d || !swappable(*d))
                return SimReply::fail(Code::BadRequest, QStringLiteral("设备 %1 不是可换入的空闲设备").arg(id));
        }
    }
    QJsonArray pairs;
    // Pairs go by position: outgoing 5 and 8 with incoming 21 and 22 swap 5 for 21 and 8 for 22.
    for (qsizetype i = 0; i < outgoing.size(); ++i) {
        fleet.swapLease(outgoing.at(i), incoming.at(i));
        pairs.append(QJsonObject{{"oid", outgoing.at(i)}, {"cid", incoming.at(i)}});
    }
    return SimReply::ok(pairs);
}

// A recheck finds the devices reachable again.
SimReply recheckProbe(const RouteContext& ctx)
{
    const QStringList ids = deviceIdsOf(ctx.request, {"ids", "sbids", "id"});
    if (const std::optional<SimReply> refused = refuseUnknown(ctx, ids))
        return *refused;
    // The probe state changes at once, although the reply calls the devices queued.
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [](Device& d) { d.probe = QStringLiteral("正常"); });
    return SimReply::ok(QJsonObject{{"queued", int(ids.size())}});
}

// Each device's endpoint, made up from its id and room so that it stays the same between calls.
QJsonObject endpointOf(const Device& d)
{
    const qint64 n = d.id.toLongLong();
    return QJsonObject{
        {"sbid", d.id},
        {"Ip", QStringLiteral("10.%1.%2.%3").arg((n >> 16) & 255).arg((n >> 8) & 255).arg(n & 255)},
        {"Domain", d.room.left(2).toLower() + QStringLiteral(".edge.kv-sim")},
        {"Port", 8000 + int(n % 1000)},
    };
}

SimReply deviceNetwork(const RouteContext& ctx)
{
    const QStringList ids = deviceIdsOf(ctx.request, {"ids"});
    if (const std::optional<SimReply> refused = refuseUnknown(ctx, ids))
        return *refused;
    QJsonArray rows;
    for (const QString& id : ids)
        rows.append(endpointOf(*ctx.state.fleet.find(id)));
    return SimReply::ok(rows);
}

// Codes outside the four known ones give an empty label, which setOpsState treats as an error. A
// missing or non-numeric parameter arrives as 0 and ends up there too.
QString opsStateLabel(int code)
{
    switch (code) {
    case 10:
        return QStringLiteral("新机");
    case 20:
        return QStringLiteral("回收");
    case 30:
        return QStringLiteral("维修中");
    case 40:
        return QStringLiteral("待售");
    default:
        return {};
    }
}

SimReply setOpsState(const RouteContext& ctx)
{
    const QString label = opsStateLabel(ctx.request.param(QStringLiteral("OpsState")).trimmed().toInt());
    if (label.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("未知的运维状态"));
    const QStringList ids = deviceIdsOf(ctx.request, {"sbids"});
    if (const std::optional<SimReply> refused = refuseUnknown(ctx, ids))
        return *refused;
    // A separate pass before the updates: one leased device in the list refuses the change for all
    // of them.
    for (const QString& id : ids) {
        if (!ctx.state.fleet.find(id)->holder.isEmpty())
            return SimReply::fail(Code::BadRequest, QStringLiteral("设备 %1 在租，不能改运维状态").arg(id));
    }
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [&label](Device& d) { d.opsState = label; });
    return SimReply::ok(QJsonObject{{"changed", int(ids.size())}});
}

}  // namespace

void addStaffOpsRoutes(Router& router)
{
    router.add("POST", backendPath("apiphone.multswitch.json"), Access::Staff, switchDevices);
    router.add("POST", backendPath("ops.device_probe.recheck.json"), Access::Staff, recheckProbe);
    router.add("POST", backendPath("ops.device.network.json"), Access::Staff, deviceNetwork);
    router.add("POST", backendPath("apiphone.opsstate.json"), Access::Staff, setOpsState);
}

}  // namespace kvsim
