/*
 * Serves the package shelves and the list of reviewed packages. List, upload and delete each have
 * a customer and a staff route onto one handler, and the handler itself applies the differences
 * between the roles. The shelves store keeps the entries; an upload passes on the file's name,
 * profile and size, but not its bytes. A reviewed package takes another path: it is looked up by
 * md5 and installed straight into the app state of the chosen devices.
 */
#include "routes/pkg_shelf_routes.h"

#include "http/multipart_form.h"
#include "routes/device_ids.h"

#include <QJsonArray>

namespace kvsim {

namespace {

// The limit itself is allowed; one byte more is refused.
constexpr qint64 kPackageLimit = 83886080;  // 80 MiB

SimReply shelfList(const RouteContext& ctx)
{
    const QString shelf = ctx.request.param(QStringLiteral("shelf")).trimmed();
    // An unknown or missing shelf is an error, so it cannot be mistaken for an empty shelf.
    if (!PkgShelves::knownShelf(shelf))
        return SimReply::fail(Code::BadRequest, QStringLiteral("未知货架"));
    QJsonArray rows;
    // The account is passed for every shelf, since the content of "mine" depends on it.
    for (const ShelfPackage& p : ctx.state.shelves.shelf(shelf, ctx.session->account)) {
        rows.append(QJsonObject{{"Name", p.name},
                                {"Key", p.key},
                                {"Id", p.id},
                                {"InstallProfile", p.profile},
                                {"InstallProfileLabel", p.profileLabel},
                                {"Size", p.size}});
    }
    return SimReply::ok(rows);
}

// Customers upload to their own shelf only, staff to theirs or the tenant's; the base shelf is the
// platform's own.
SimReply upload(const RouteContext& ctx)
{
    // Shelf and profile are read from the query, because the body is the multipart form with the
    // file.
    const QString shelf = fieldValue(ctx.request.query, QStringLiteral("shelf")).trimmed();
    const QString profile = fieldValue(ctx.request.query, QStringLiteral("installProfile")).trimmed();
    if (!PkgShelves::knownShelf(shelf))
        return SimReply::fail(Code::BadRequest, QStringLiteral("未知货架"));
    // Holds for staff as well, so it stands before the customer rule.
    if (shelf == QLatin1String("base"))
        return SimReply::fail(Code::Forbidden, QStringLiteral("平台基础包不能在此上传"));
    if (ctx.session->role == Role::Customer && shelf != QLatin1String("mine"))
        return SimReply::fail(Code::Forbidden, QStringLiteral("个人账号只能上传到我的"));
    // Parsed only after the shelf rules have passed, so a forbidden upload is refused without
    // reading its body.
    const auto parts = parseMultipartForm(ctx.request.headers.value("content-type"), ctx.request.body);
    if (!parts)
        return SimReply::fail(Code::BadRequest, QStringLiteral("需要 multipart/form-data"));
    // The first part named "file" that has a file name is taken; a plain text field of that name
    // is passed over.
    const auto file = std::find_if(parts->begin(), parts->end(),
                                   [](const FormPart& p) { return p.name == QLatin1String("file") && p.hasFileName; });
    // The end test must come first, since the later ones read through the iterator. A name with a
    // slash is refused as if the file were missing.
    if (file == parts->end() || file->fileName.isEmpty() || file->fileName.contains(u'/'))
        return SimReply::fail(Code::BadRequest, QStringLiteral("缺少文件"));
    if (file->body.isEmpty() || file->body.size() > kPackageLimit)
        return SimReply::fail(Code::BadRequest, QStringLiteral("文件空或超过 80MB"));
    // The entry comes back with the key the store gave it, which the client needs for installing
    // or deleting.
    const ShelfPackage& p =
        ctx.state.shelves.add(shelf, ctx.session->account, file->fileName, profile, file->body.size());
    return SimReply::ok(QJsonObject{{"Name", p.name}, {"Key", p.key}, {"InstallProfile", p.profile}});
}

// As with uploads: customers delete from their own shelf only, staff from theirs or the tenant's; the
// base shelf is the platform's own.
SimReply remove(const RouteContext& ctx)
{
    // Two field names are accepted; Key is the one the list and upload replies use, and it is read
    // only when objectKey is blank.
    QString key = ctx.request.param(QStringLiteral("objectKey")).trimmed();
    if (key.isEmpty())
        key = ctx.request.param(QStringLiteral("Key")).trimmed();
    if (key.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("缺少对象键"));
    // The client does not say which shelf it means. The store finds it from the key, and the role
    // rules below are applied to that result.
    const QString shelf = ctx.state.shelves.shelfHolding(ctx.session->account, key);
    if (shelf.isEmpty())
        return SimReply::fail(Code::NotFound, QStringLiteral("货架上没有这个包"));
    if (shelf == QLatin1String("base"))
        return SimReply::fail(Code::Forbidden, QStringLiteral("平台基础包不能在此删除"));
    if (ctx.session->role == Role::Customer && shelf != QLatin1String("mine"))
        return SimReply::fail(Code::Forbidden, QStringLiteral("个人账号只能删除我的里的包"));
    // Uses the shelf found above, so the entry removed is the one the rules were checked against.
    ctx.state.shelves.remove(shelf, ctx.session->account, key);
    return SimReply::ok(QJsonObject{{"Key", key}});
}

SimReply reviewList(const RouteContext& ctx)
{
    QJsonArray rows;
    for (const ReviewedPackage& p : ctx.state.shelves.reviews(ctx.session->account)) {
        rows.append(QJsonObject{{"name", p.name},
                                {"md5", p.md5},
                                {"objectKey", p.objectKey},
                                {"status", p.status},
                                {"statusText", p.statusText}});
    }
    return SimReply::ok(rows);
}

// A reviewed package installs on every listed device the account may command.
SimReply reviewInstall(const RouteContext& ctx)
{
    // Looked up under the session's account, so the md5 of a package that is not among its reviews
    // is answered as not found.
    const ReviewedPackage* p =
        ctx.state.shelves.reviewed(ctx.session->account, ctx.request.param(QStringLiteral("md5")).trimmed());
    if (!p)
        return SimReply::fail(Code::NotFound, QStringLiteral("没有这个提审包"));
    // Status 1 is the only one that may be installed.
    if (p->status != 1)
        return SimReply::fail(Code::Forbidden, QStringLiteral("审核未通过"));
    const QStringList ids = ctx.request.param(QStringLiteral("ids")).split(u',', Qt::SkipEmptyParts);
    // The package is checked before the targets, and all targets before the first install, so a
    // refusal installs nothing.
    if (const auto refusal = refuseCommandTargets(ctx, ids))
        return *refusal;
    for (const QString& id : ids)
        ctx.state.apps.installPackage(id, p->objectKey);
    return SimReply::ok(QJsonObject{{"accepted", int(ids.size())}});
}

}  // namespace

void addPkgShelfRoutes(Router& router)
{
    router.add("POST", backendPath("client/pkgs"), Access::Customer, shelfList);
    router.add("POST", backendPath("pkgs/list.json"), Access::Staff, shelfList);
    router.add("POST", backendPath("client/pkgs_upload"), Access::Customer, upload);
    router.add("POST", backendPath("pkgs/upload.json"), Access::Staff, upload);
    router.add("POST", backendPath("client/pkgs_delete"), Access::Customer, remove);
    router.add("POST", backendPath("pkgs/delete.json"), Access::Staff, remove);
    router.add("GET", backendPath("client/pkg_audit"), Access::Customer, reviewList);
    // One route for both roles, unlike the pairs above: the handler has no role rule of its own
    // and leaves that to the target check.
    router.add("POST", backendPath("client/pkg_audit_install"), Access::Session, reviewInstall);
}

}  // namespace kvsim
