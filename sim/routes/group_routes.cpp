#include "routes/group_routes.h"

#include "media/media_hub.h"
#include "routes/device_ids.h"

#include <QJsonArray>

namespace kvsim {

namespace {

constexpr int kMaxFollowers = 100;

SimReply openRoom(const RouteContext &ctx, MediaHub &hub)
{
    const QStringList followers = deviceIdsOf(ctx.request, {"ids", "sbids"});
    if (followers.isEmpty() || followers.size() > kMaxFollowers)
        return SimReply::fail(Code::BadRequest, QStringLiteral("跟机数量须为 1 到 %1 台").arg(kMaxFollowers));
    for (const QString &id : followers) {
        const Device *device = ctx.state.fleet.find(id);
        if (!device || !Fleet::visible(*device, ctx.session->role, ctx.session->account))
            return SimReply::fail(Code::Forbidden, QStringLiteral("无权操作设备 %1").arg(id));
    }
    const RelayRoom &room = hub.rooms().open(ctx.session->account, followers);
    return SimReply::ok(QJsonObject{{"relay_url", QStringLiteral("ws://127.0.0.1:%1/relay").arg(ctx.state.userPort)},
                                    {"relay_id", room.id},
                                    {"followers", QJsonArray::fromStringList(followers)}})
        .with("success", true);
}

} // namespace

void addGroupRoutes(Router &router, MediaHub &hub)
{
    const auto handler = [&hub](const RouteContext &ctx) { return openRoom(ctx, hub); };
    router.add("POST", backendPath("client/group_session"), Access::Customer, handler);
    router.add("POST", backendPath("device.group_session.json"), Access::Staff, handler);
}

} // namespace kvsim
