/*
 * Hands out signed, expiring links to device pictures and exposes the settings of the picture
 * gateway. A sign request passes pictureDevice, then a range check of its size parameter, and then
 * the signer in ctx.state.thumbs, which covers the device id, the size and the expiry time. The
 * settings there are shared: gatewaySettings replaces them, and streamConfig and the later
 * signatures read the new values.
 */
#include "routes/thumb_routes.h"

#include <QDateTime>
#include <QJsonDocument>

namespace kvsim {

namespace {

constexpr int kMinStillWidth = 16;
constexpr int kMaxStillWidth = 2000;

// Registered with open access under a customer and a staff path, so it must not rely on a session.
SimReply streamConfig(const RouteContext& ctx)
{
    const ThumbGatewayState& thumbs = ctx.state.thumbs;
    return SimReply::ok(QJsonObject{{"gatewayBaseUrl", thumbs.baseUrl()}, {"scale", thumbs.settings.scale}});
}

// The device of the request when the session may see its pictures; otherwise the failure to answer.
const Device* pictureDevice(const RouteContext& ctx, SimReply* failure)
{
    const QString sbid = ctx.request.param(QStringLiteral("sbid")).trimmed();
    if (sbid.isEmpty()) {
        *failure = SimReply::fail(Code::BadRequest, QStringLiteral("缺少设备编号"));
        return nullptr;
    }
    const Device* device = ctx.state.fleet.find(sbid);
    if (!device || !Fleet::visible(*device, ctx.session->role, ctx.session->account)) {
        *failure = SimReply::fail(Code::NotFound, QStringLiteral("设备不存在或无权访问"));
        return nullptr;
    }
    // Maintenance blocks customers only; staff still get pictures. It is tested after visibility,
    // so a customer learns of it only for a device they may see.
    if (ctx.session->role == Role::Customer && underMaintenance(*device)) {
        *failure = SimReply::fail(Code::Forbidden, QStringLiteral("设备维护中，暂不提供画面"));
        return nullptr;
    }
    return device;
}

// A whole number from the request within [min, max], or nothing.
std::optional<int> intParam(const RouteContext& ctx, const QString& key, int min, int max)
{
    bool ok = false;
    // Blank text, "abc" and "12.5" all fail the conversion and give nothing, as does a number
    // outside the range. Both limits are allowed.
    const int value = ctx.request.param(key).trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// Seconds since the epoch, not milliseconds. The lifetime is read for each link: signed at second
// 1000 with a ttlSeconds of 300, it gets 1300.
qint64 expiry(const RouteContext& ctx)
{
    return QDateTime::currentSecsSinceEpoch() + ctx.state.thumbs.settings.ttlSeconds;
}

SimReply thumbSign(const RouteContext& ctx)
{
    SimReply failure;
    const Device* device = pictureDevice(ctx, &failure);
    if (!device)
        return failure;
    const std::optional<int> scale = intParam(ctx, QStringLiteral("scale"), 1, 100);
    if (!scale)
        return SimReply::fail(Code::BadRequest, QStringLiteral("scale 须为 1 到 100 的整数"));
    // The size is part of the signed text, as in "scale=50", and is written from the parsed
    // number, so " 050 " is signed as 50.
    const QString query =
        ctx.state.thumbs.signer.signedQuery(device->id, QStringLiteral("scale=%1").arg(*scale), expiry(ctx));
    // The link is relative, without the base address that streamConfig gives out. Passing both
    // strings to one arg call keeps percent signs in the query from being taken for place markers.
    return SimReply::ok(QJsonObject{{"url", QStringLiteral("phone-snapshot/%1?%2").arg(device->id, query)}});
}

SimReply snapshotSign(const RouteContext& ctx)
{
    SimReply failure;
    const Device* device = pictureDevice(ctx, &failure);
    if (!device)
        return failure;
    const std::optional<int> width = intParam(ctx, QStringLiteral("w"), kMinStillWidth, kMaxStillWidth);
    if (!width)
        return SimReply::fail(Code::BadRequest,
                              QStringLiteral("w 须为 %1 到 %2 的整数").arg(kMinStillWidth).arg(kMaxStillWidth));
    const QString query =
        ctx.state.thumbs.signer.signedQuery(device->id, QStringLiteral("w=%1").arg(*width), expiry(ctx));
    // Unlike thumbSign, this gives a full address with the gateway's base in front, so it can be
    // opened as it stands.
    return SimReply::ok(QJsonObject{
        {"url", QStringLiteral("%1/phone-snapshot/%2?%3").arg(ctx.state.thumbs.baseUrl(), device->id, query)}});
}

SimReply gatewayReport(const RouteContext& ctx)
{
    const ThumbGatewayState& thumbs = ctx.state.thumbs;
    QJsonObject open;
    // Copies the map of open streams into a JSON object, so the reply is a snapshot of this
    // moment.
    for (auto it = thumbs.openStreams.cbegin(); it != thumbs.openStreams.cend(); ++it)
        open.insert(it.key(), it.value());
    return SimReply::ok(QJsonObject{
        {"port", thumbs.port}, {"settings", thumbs.settings.toJson()}, {"open", open}, {"served", thumbs.served}});
}

SimReply gatewaySettings(const RouteContext& ctx)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
    if (!doc.isObject())
        return SimReply::fail(Code::BadRequest, QStringLiteral("settings must be a JSON object"), 400);
    QString error;
    // Parsed into a local copy first, so a rejected body leaves the live settings untouched.
    ThumbSettings settings;
    if (!ThumbSettings::fromJson(doc.object(), &settings, &error))
        return SimReply::fail(Code::BadRequest, error, 400);
    ctx.state.thumbs.settings = settings;
    // The served list starts afresh with the new settings, so that a later report shows only what
    // was served under them. The open streams are not reset.
    ctx.state.thumbs.served = QJsonArray();
    return SimReply::ok(settings.toJson());
}

}  // namespace

void addThumbRoutes(Router& router)
{
    router.add("GET", backendPath("client/stream_config"), Access::Open, streamConfig);
    router.add("GET", backendPath("admin/stream_config.json"), Access::Open, streamConfig);
    router.add("POST", backendPath("client/thumb.sign"), Access::Customer, thumbSign);
    router.add("POST", backendPath("screen/thumb.sign"), Access::Staff, thumbSign);
    router.add("POST", backendPath("client/snapshot.sign"), Access::Customer, snapshotSign);
    router.add("POST", backendPath("screen/snapshot.sign"), Access::Staff, snapshotSign);
    router.add("GET", "/__sim/thumbs", Access::Open, gatewayReport);
    router.add("POST", "/__sim/thumbs", Access::Open, gatewaySettings);
}

}  // namespace kvsim
