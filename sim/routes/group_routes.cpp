/*
 * Opens relay rooms for group control and sets how the room replies behave in tests. Customers and
 * staff share one handler, which checks the followers and then has the media hub's room store
 * create the room. The settings route changes flags on that same store, so they affect later
 * requests from every account.
 */
#include "routes/group_routes.h"

#include "media/media_hub.h"
#include "routes/device_ids.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kvsim {

namespace {

constexpr int kMaxFollowers = 100;

SimReply openRoom(const RouteContext& ctx, MediaHub& hub)
{
    const QStringList followers = deviceIdsOf(ctx.request, {"ids", "sbids"});
    // Counted after repeats are dropped, so 101 ids with one repeat still pass.
    if (followers.isEmpty() || followers.size() > kMaxFollowers)
        return SimReply::fail(Code::BadRequest, QStringLiteral("跟机数量须为 1 到 %1 台").arg(kMaxFollowers));
    if (const auto refusal = refuseInvisible(ctx, followers))
        return *refusal;
    const RelayRoom& room = hub.rooms().open(ctx.session->account, followers);
    const QString relayUrl = QStringLiteral("ws://127.0.0.1:%1/relay").arg(ctx.state.userPort);
    // With this setting the relay fields sit beside an empty data object instead of inside it, and
    // followers is left out.
    if (hub.rooms().topLevelReply())
        return SimReply::ok(QJsonObject{}).with("relay_url", relayUrl).with("relay_id", room.id).with("success", true);
    return SimReply::ok(QJsonObject{{"relay_url", relayUrl},
                                    {"relay_id", room.id},
                                    {"followers", QJsonArray::fromStringList(followers)}})
        .with("success", true);
}

SimReply roomSettings(const RouteContext& ctx, MediaHub& hub)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
    // An array or unreadable JSON is refused before either flag is touched.
    if (!doc.isObject())
        return SimReply::fail(Code::BadRequest, QStringLiteral("room settings must be a JSON object"), 400);
    // A missing or non-boolean value reads as false, so each post sets both flags: {"topLevel":
    // true} also turns holdClose off.
    hub.rooms().setTopLevelReply(doc.object().value(QLatin1String("topLevel")).toBool());
    hub.rooms().setHoldClose(doc.object().value(QLatin1String("holdClose")).toBool());
    return SimReply::ok(QJsonObject{{"topLevel", hub.rooms().topLevelReply()}, {"holdClose", hub.rooms().holdClose()}});
}

}  // namespace

void addGroupRoutes(Router& router, MediaHub& hub)
{
    // The handlers keep a reference to the hub, so it must outlive the router.
    const auto handler = [&hub](const RouteContext& ctx) { return openRoom(ctx, hub); };
    router.add("POST", backendPath("client/group_session"), Access::Customer, handler);
    router.add("POST", backendPath("device.group_session.json"), Access::Staff, handler);
    router.add("POST", "/__sim/rooms", Access::Open,
               [&hub](const RouteContext& ctx) { return roomSettings(ctx, hub); });
}

}  // namespace kvsim
