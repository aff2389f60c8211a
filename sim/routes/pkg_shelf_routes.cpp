#include "routes/pkg_shelf_routes.h"

#include <QJsonArray>

namespace kvsim {

namespace {

struct ShelfPackage {
    const char *shelf;
    const char *name;
    const char *key; // empty: the row carries its key in "Id" instead
    const char *id;
    const char *profile;
    const char *profileLabel;
    int size;
};

// Every shelf holds one package of each kind the clients tell apart: an iOS app, a plug-in, a row
// keyed by "Id" alone, and a stale row without a usable key.
constexpr ShelfPackage kPackages[] = {
    {"public", "微信分身", "pkgs/public/wechat-clone.ipa", "", "rootful_ipa", "有根 IPA", 5242880},
    {"public", "", "", "pkgs/public/keyboard-tweak.deb", "roothide_deb", "隐根 DEB", 81920},
    {"public", "旧条目", "legacy-entry", "", "unknown", "", 0},
    {"base", "基础插件", "pkgs/base/core-helper.plug", "", "rootful_plug", "有根插件", 40960},
    {"mine", "我的工具", "pkgs/mine/tool.ipa", "", "", "", 1048576},
};

SimReply shelfList(const RouteContext &ctx)
{
    const QString shelf = ctx.request.param(QStringLiteral("shelf")).trimmed();
    if (shelf != QLatin1String("public") && shelf != QLatin1String("base") && shelf != QLatin1String("mine"))
        return SimReply::fail(Code::BadRequest, QStringLiteral("未知货架"));
    QJsonArray rows;
    for (const ShelfPackage &p : kPackages) {
        if (shelf != QLatin1String(p.shelf))
            continue;
        rows.append(QJsonObject{{"Name", p.name},
                                {"Key", p.key},
                                {"Id", p.id},
                                {"InstallProfile", p.profile},
                                {"InstallProfileLabel", p.profileLabel},
                                {"Size", p.size}});
    }
    return SimReply::ok(rows);
}

} // namespace

void addPkgShelfRoutes(Router &router)
{
    router.add("POST", backendPath("client/pkgs"), Access::Customer, shelfList);
    router.add("POST", backendPath("pkgs/list.json"), Access::Staff, shelfList);
}

} // namespace kvsim
