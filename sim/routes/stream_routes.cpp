/*
 * Starts and stops the screen stream of one device. Both handlers resolve the device through
 * requestedDevice, which also checks that the session may see it, and then work on
 * ctx.state.streams, where the running streams are kept by device id. A start can still be refused
 * after that, by a restarting stream component or by a stream that is already running.
 */
#include "routes/stream_routes.h"

namespace kvsim {

namespace {

constexpr int kStreamOk = 200;

// The device the request names, when the session may see it; otherwise the failure to answer with.
const Device* requestedDevice(const RouteContext& ctx, SimReply* failure)
{
    QString sbid = ctx.request.param(QStringLiteral("sbid")).trimmed();
    if (sbid.isEmpty())
        sbid = ctx.request.param(QStringLiteral("id")).trimmed();
    if (sbid.isEmpty()) {
        *failure = SimReply::fail(Code::BadRequest, QStringLiteral("缺少设备编号"));
        return nullptr;
    }
    const Device* device = ctx.state.fleet.find(sbid);
    // One answer covers both cases, so the caller cannot tell a hidden device from one that does
    // not exist.
    if (!device || !Fleet::visible(*device, ctx.session->role, ctx.session->account)) {
        *failure = SimReply::fail(Code::NotFound, QStringLiteral("设备不存在或无权访问"));
        return nullptr;
    }
    return device;
}

SimReply startStream(const RouteContext& ctx)
{
    SimReply failure;
    const Device* device = requestedDevice(ctx, &failure);
    if (!device)
        return failure;
    QString player = ctx.request.param(QStringLiteral("player")).trimmed();
    if (player.isEmpty())
        player = QStringLiteral("h264");
    if (player != QLatin1String("h264"))
        return SimReply::fail(Code::BadRequest, QStringLiteral("不支持的播放器：%1").arg(player));
    // An invalid time means no restart is pending. With a return time of 12:00:30, a start at
    // 12:00:29 is refused and one at 12:00:30 goes on.
    const QDateTime componentBack = ctx.state.screens.of(device->id).streamComponentBackAt;
    if (componentBack.isValid() && QDateTime::currentDateTimeUtc() < componentBack)
        return SimReply::fail(Code::DeviceRestarting, QStringLiteral("设备推流组件重启中，请稍后"));
    const Stream* stream = ctx.state.streams.start(device->id, ctx.session->account, player);
    if (!stream)
        return SimReply::fail(Code::StreamHeld, QStringLiteral("该设备已启动推流，请先停止"));
    // The media address uses the user port whichever backend the request came in on.
    const int port = ctx.state.userPort;
    return SimReply::ok(QJsonObject{{"ws", QStringLiteral("ws://127.0.0.1:%1/media/%2").arg(port).arg(device->id)},
                                    {"token", stream->token},
                                    {"host", "127.0.0.1"},
                                    {"port", port},
                                    {"via", "kv-sim"}},
                        kStreamOk);
}

SimReply stopStream(const RouteContext& ctx)
{
    SimReply failure;
    const Device* device = requestedDevice(ctx, &failure);
    if (!device)
        return failure;
    // Whether there was anything to stop is reported in "stopped"; false is still a successful
    // reply.
    const bool stopped = ctx.state.streams.stop(device->id);
    return SimReply::ok(QJsonObject{{"sbid", device->id}, {"stopped", stopped}}, kStreamOk);
}

}  // namespace

void addStreamRoutes(Router& router)
{
    router.add("POST", backendPath("websocket/start"), Access::Session, startStream);
    router.add("POST", backendPath("websocket/stop"), Access::Session, stopStream);
}

}  // namespace kvsim
