/*
 * Answers for a device's apps, icons and jailbreak kind, with the same handlers serving customers
 * and staff. The handlers that need a session check visibleDevice before they give anything out,
 * and adapt the reply's shape to the role where clients differ. Icons take two steps: iconSign
 * hands out signed paths, and the open icon route later accepts such a path on its signature
 * alone, without a session.
 */
#include "routes/app_routes.h"

#include "routes/device_ids.h"

#include <QDateTime>
#include <QJsonArray>

namespace kvsim {

namespace {

// Customers get {"apps": [...]} in data, staff the bare array: both shapes the clients read.
SimReply appList(const RouteContext& ctx)
{
    const QString id = ctx.request.param(QStringLiteral("id")).trimmed();
    if (!visibleDevice(ctx, id))
        return SimReply::fail(Code::Forbidden, QStringLiteral("无权查看设备 %1").arg(id));
    QJsonArray apps;
    for (const InstalledApp& app : ctx.state.apps.apps(id))
        apps.append(QJsonObject{
            {"id", app.bundle}, {"name", app.name}, {"visible", app.visible}, {"can_uninstall", app.canUninstall}});
    if (ctx.session->role == Role::Customer)
        return SimReply::ok(QJsonObject{{"apps", apps}});
    return SimReply::ok(apps);
}

SimReply iconSign(const RouteContext& ctx)
{
    const QString id = ctx.request.param(QStringLiteral("sbid")).trimmed();
    if (!visibleDevice(ctx, id))
        return SimReply::fail(Code::Forbidden, QStringLiteral("无权查看设备 %1").arg(id));
    // Read once, so all paths of one reply are signed for the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Keyed by bundle, so a bundle named twice yields one entry; empty parts of the list are
    // skipped.
    QJsonObject urls;
    for (const QString& bundle : ctx.request.param(QStringLiteral("bundles")).split(u',', Qt::SkipEmptyParts))
        urls.insert(bundle, ctx.state.apps.signedIconPath(id, bundle, now));
    return SimReply::ok(QJsonObject{{"urls", urls}});
}

SimReply icon(const RouteContext& ctx)
{
    // Reads the query alone, because the signed values travel in the path that iconSign gave out.
    const auto q = [&ctx](const char* key) { return fieldValue(ctx.request.query, QString::fromLatin1(key)); };
    // The signature is checked together with device, bundle and expiry, before the picture is
    // made.
    if (!ctx.state.apps.iconSignatureValid(q("sbid"), q("bundle"), q("exp"), q("sig"),
                                           QDateTime::currentSecsSinceEpoch()))
        return SimReply::fail(Code::Forbidden, QStringLiteral("签名无效或已过期"), 403);
    return SimReply::file(DeviceApps::iconPng(q("bundle")), "image/png");
}

SimReply jailbreakKinds(const RouteContext& ctx)
{
    const bool customer = ctx.session->role == Role::Customer;
    QJsonArray kinds;
    for (const QString& id : ctx.request.param(QStringLiteral("ids")).split(u',', Qt::SkipEmptyParts)) {
        // One device the caller may not see refuses the whole request, so no partial list is
        // returned.
        if (!visibleDevice(ctx, id))
            return SimReply::fail(Code::Forbidden, QStringLiteral("无权查看设备 %1").arg(id));
        // The key's first letter depends on the role: jbType for customers, JbType for staff.
        kinds.append(QJsonObject{{"sbid", id}, {customer ? "jbType" : "JbType", DeviceApps::jailbreakKind(id)}});
    }
    return SimReply::ok(kinds);
}

}  // namespace

void addAppRoutes(Router& router)
{
    // The three handlers that take a session rely on the Customer or Staff access given here; icon
    // does not use one.
    router.add("POST", backendPath("client/get_apps"), Access::Customer, appList);
    router.add("POST", backendPath("device.get_apps.json"), Access::Staff, appList);
    router.add("POST", backendPath("client/app_icon.sign"), Access::Customer, iconSign);
    router.add("POST", backendPath("device.app_icon.sign.json"), Access::Staff, iconSign);
    router.add("GET", backendPath("app-icon"), Access::Open, icon);
    router.add("POST", backendPath("client/jb_types"), Access::Customer, jailbreakKinds);
    router.add("POST", backendPath("device.jb_types.json"), Access::Staff, jailbreakKinds);
}

}  // namespace kvsim
