#include "routes/recorder_routes.h"

#include <QJsonDocument>

namespace kvsim {

namespace {

SimReply requests(const RouteContext& ctx)
{
    // A missing or non-numeric "since" becomes 0, not an error.
    const qint64 since = fieldValue(ctx.request.query, QStringLiteral("since")).toLongLong();
    return SimReply::ok(ctx.state.requests.entries(since, fieldValue(ctx.request.query, QStringLiteral("path"))));
}

SimReply reset(const RouteContext& ctx)
{
    ctx.state.requests.clear();
    ctx.state.faults.clear();
    ctx.state.sms.resetSettings();
    // The empty route is also what release passes when its body names none.
    ctx.state.held.release({});
    ctx.state.updates.reset();
    return SimReply::ok(QJsonValue::Null);
}

SimReply addFault(const RouteContext& ctx)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
    if (!doc.isObject())
        return SimReply::fail(Code::BadRequest, QStringLiteral("fault must be a JSON object"), 400);
    QString error;
    // A rule is stored only once it has parsed completely, so a bad one leaves the active list as
    // it was.
    const std::optional<FaultRule> rule = FaultRule::fromFields(doc.object().toVariantMap(), &error);
    if (!rule)
        return SimReply::fail(Code::BadRequest, error, 400);
    ctx.state.faults.add(*rule);
    return SimReply::ok(ctx.state.faults.toJson());
}

SimReply release(const RouteContext& ctx)
{
    const QJsonObject rule = QJsonDocument::fromJson(ctx.request.body).object();
    const QJsonValue count = rule.value(QStringLiteral("count"));
    if (!count.isUndefined() && (!count.isDouble() || count.toDouble() != count.toInt() || count.toInt() < 1))
        return SimReply::fail(Code::BadRequest, QStringLiteral("release count must be a whole number from 1"), 400);
    const int released =
        ctx.state.held.release(rule.value(QStringLiteral("route")).toString().trimmed(),
                               count.isUndefined() ? -1 : count.toInt(), rule.value(QStringLiteral("newest")).toBool());
    return SimReply::ok(QJsonObject{{"released", released}, {"held", ctx.state.held.count()}});
}

SimReply held(const RouteContext& ctx)
{
    return SimReply::ok(ctx.state.held.routes());
}

}  // namespace

void addInspectRoutes(Router& router)
{
    router.add("GET", "/__sim/requests", Access::Open, requests);
    router.add("POST", "/__sim/reset", Access::Open, reset);
    router.add("POST", "/__sim/fault", Access::Open, addFault);
    router.add("POST", "/__sim/release", Access::Open, release);
    router.add("GET", "/__sim/held", Access::Open, held);
}

}  // namespace kvsim
