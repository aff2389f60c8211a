/*
 * Exposes the hub's records and fault plan over HTTP. The GET routes read filters from the query
 * and return the matching JSON, while the POST route validates a fault before adding it to the
 * plan. The handlers hold a reference to the hub, so it must outlive the router's use of them.
 */
#include "media/media_routes.h"

#include "media/media_hub.h"

#include <QJsonDocument>

namespace kvsim {

namespace {

QString query(const RouteContext& ctx, const char* key)
{
    return fieldValue(ctx.request.query, QLatin1String(key));
}

}  // namespace

void addMediaRoutes(Router& router, MediaHub& hub)
{
    router.add("GET", "/__sim/touches", Access::Open, [&hub](const RouteContext& ctx) {
        // A missing or non-numeric "since" becomes 0 through toLongLong.
        return SimReply::ok(hub.touches().toJson(query(ctx, "sbid"), query(ctx, "since").toLongLong()));
    });
    router.add("GET", "/__sim/media", Access::Open,
               [&hub](const RouteContext& ctx) { return SimReply::ok(hub.connectionsJson(query(ctx, "sbid"))); });
    router.add("GET", "/__sim/relay", Access::Open, [&hub](const RouteContext& ctx) {
        return SimReply::ok(hub.relay().toJson(query(ctx, "id"), query(ctx, "since").toLongLong()));
    });
    router.add("GET", "/__sim/relay_sockets", Access::Open,
               [&hub](const RouteContext& ctx) { return SimReply::ok(hub.relay().socketsJson(query(ctx, "id"))); });
    router.add("POST", "/__sim/media_fault", Access::Open, [&hub](const RouteContext& ctx) {
        const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
        // Also catches a body that doesn't parse, which gives a null document.
        if (!doc.isObject())
            return SimReply::fail(Code::BadRequest, QStringLiteral("media fault must be a JSON object"), 400);
        QString error;
        const std::optional<MediaFault> fault = MediaFault::fromFields(doc.object().toVariantMap(), &error);
        if (!fault)
            return SimReply::fail(Code::BadRequest, error, 400);
        // Reached only with a valid rule, so a rejected request leaves the plan unchanged.
        hub.faults().add(*fault);
        return SimReply::ok(hub.faults().toJson());
    });
}

}  // namespace kvsim
