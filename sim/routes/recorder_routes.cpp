#include "routes/recorder_routes.h"

#include <QJsonDocument>

namespace kvsim {

namespace {

SimReply requests(const RouteContext &ctx)
{
    const qint64 since = fieldValue(ctx.request.query, QStringLiteral("since")).toLongLong();
    return SimReply::ok(ctx.state.requests.entries(since, fieldValue(ctx.request.query, QStringLiteral("path"))));
}

SimReply reset(const RouteContext &ctx)
{
    ctx.state.requests.clear();
    ctx.state.faults.clear();
    ctx.state.sms.resetSettings();
    return SimReply::ok(QJsonValue::Null);
}

SimReply addFault(const RouteContext &ctx)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
    if (!doc.isObject())
        return SimReply::fail(Code::BadRequest, QStringLiteral("fault must be a JSON object"), 400);
    QString error;
    const std::optional<FaultRule> rule = FaultRule::fromFields(doc.object().toVariantMap(), &error);
    if (!rule)
        return SimReply::fail(Code::BadRequest, error, 400);
    ctx.state.faults.add(*rule);
    return SimReply::ok(ctx.state.faults.toJson());
}

} // namespace

void addInspectRoutes(Router &router)
{
    router.add("GET", "/__sim/requests", Access::Open, requests);
    router.add("POST", "/__sim/reset", Access::Open, reset);
    router.add("POST", "/__sim/fault", Access::Open, addFault);
}

} // namespace kvsim
