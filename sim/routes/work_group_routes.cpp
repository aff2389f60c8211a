/*
 * Lists, creates and fills the staff's work groups and sets remarks on devices, with the fleet in
 * the shared state as the only store. The handlers that change devices check the whole request
 * first and only then update device by device, so a refusal leaves the fleet as it was. Group
 * replies are built by one helper, which gives a new group the same shape as a listed one.
 */
#include "routes/work_group_routes.h"

#include "routes/device_ids.h"

#include <QJsonArray>

namespace kvsim {

namespace {

// The count is asked of the fleet for each reply, not kept in the group, so it follows earlier
// moves without any upkeep here.
QJsonObject groupRecord(const WorkGroup& group, const Fleet& fleet)
{
    return QJsonObject{
        {"id", group.id}, {"name", group.name}, {"kind", group.kind}, {"count", fleet.devicesInWorkGroup(group.id)}};
}

SimReply listGroups(const RouteContext& ctx)
{
    QJsonArray rows;
    for (const WorkGroup& group : ctx.state.fleet.workGroups())
        rows.append(groupRecord(group, ctx.state.fleet));
    return SimReply::ok(rows);
}

// The name is trimmed before the test, so one made of spaces is refused as empty.
SimReply createGroup(const RouteContext& ctx)
{
    const QString name = ctx.request.param(QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("组名不能空"));
    return SimReply::ok(groupRecord(ctx.state.fleet.addWorkGroup(name), ctx.state.fleet));
}

SimReply moveToGroup(const RouteContext& ctx)
{
    // Text that is not a number becomes 0 and is then looked up as group 0.
    const int groupId = ctx.request.param(QStringLiteral("groupId")).trimmed().toInt();
    if (!ctx.state.fleet.workGroup(groupId))
        return SimReply::fail(Code::NotFound, QStringLiteral("工作组不存在"));
    const QStringList ids = deviceIdsOf(ctx.request, {"sbids"});
    // Must stay ahead of the loop: one unknown id refuses the request before any device has moved.
    if (const std::optional<SimReply> refused = refuseUnknown(ctx, ids))
        return *refused;
    // A device holds a single group id, so joining this group also takes it out of its former one.
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [groupId](Device& d) { d.opsGroupId = groupId; });
    // Counts the ids in the list, not actual changes: a device that was already in the group
    // counts as moved.
    return SimReply::ok(QJsonObject{{"moved", int(ids.size())}});
}

// The ids arrive under "ids" here, but under "sbids" in moveToGroup. A blank remark is refused, so
// this route can replace a remark but not clear it.
SimReply setRemark(const RouteContext& ctx)
{
    const QStringList ids = deviceIdsOf(ctx.request, {"ids"});
    const QString remark = ctx.request.param(QStringLiteral("remark")).trimmed();
    if (remark.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("备注不能为空"));
    if (const std::optional<SimReply> refused = refuseUnknown(ctx, ids))
        return *refused;
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [&remark](Device& d) { d.remark = remark; });
    return SimReply::ok(QJsonValue());
}

}  // namespace

void addWorkGroupRoutes(Router& router)
{
    router.add("GET", backendPath("ops/group"), Access::Staff, listGroups);
    router.add("POST", backendPath("ops/group"), Access::Staff, createGroup);
    router.add("POST", backendPath("ops/group_move"), Access::Staff, moveToGroup);
    router.add("POST", backendPath("apiphone.setremark.json"), Access::Staff, setRemark);
}

}  // namespace kvsim
