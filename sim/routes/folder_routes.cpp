/*
 * Lets a customer sort leased devices into folders and give them names. The handlers validate the
 * fields, then work on the fleet under the session's account. Folder membership is a folder id
 * stored on the device, with 0 for the default folder, so moving a device only rewrites that
 * number. Moving and naming both require the account to hold every listed device.
 */
#include "routes/folder_routes.h"

#include "routes/device_ids.h"

#include <QJsonArray>

namespace kvsim {

namespace {

QJsonObject folderRecord(const Folder& folder)
{
    return QJsonObject{{"id", folder.id}, {"name", folder.name}};
}

SimReply blankName()
{
    return SimReply::fail(Code::BadRequest, QStringLiteral("分组名不能空"));
}

SimReply noFolder()
{
    return SimReply::fail(Code::NotFound, QStringLiteral("分组不存在"));
}

// Text that is empty or no number gives 0, the id of the default folder.
int folderIdOf(const SimRequest& request, const QString& field)
{
    return request.param(field).trimmed().toInt();
}

SimReply listFolders(const RouteContext& ctx)
{
    QJsonArray rows;
    for (const Folder& folder : ctx.state.fleet.foldersOf(ctx.session->account))
        rows.append(folderRecord(folder));
    return SimReply::ok(rows);
}

SimReply createFolder(const RouteContext& ctx)
{
    const QString name = ctx.request.param(QStringLiteral("name")).trimmed();
    // Tested after trimming, so a name of blanks alone is refused too.
    if (name.isEmpty())
        return blankName();
    return SimReply::ok(folderRecord(ctx.state.fleet.addFolder(ctx.session->account, name)));
}

SimReply renameFolder(const RouteContext& ctx)
{
    const QString name = ctx.request.param(QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        return blankName();
    // The account goes along with the id, and a false result is answered as a missing folder.
    if (!ctx.state.fleet.renameFolder(folderIdOf(ctx.request, QStringLiteral("id")), ctx.session->account, name))
        return noFolder();
    // Success carries a null data value, as there is nothing to report back.
    return SimReply::ok(QJsonValue());
}

SimReply deleteFolder(const RouteContext& ctx)
{
    if (!ctx.state.fleet.removeFolder(folderIdOf(ctx.request, QStringLiteral("id")), ctx.session->account))
        return noFolder();
    return SimReply::ok(QJsonValue());
}

SimReply moveToFolder(const RouteContext& ctx)
{
    // Both spellings are accepted, and groupId wins when it is not empty.
    const QString field =
        ctx.request.param(QStringLiteral("groupId")).isEmpty() ? QStringLiteral("groupid") : QStringLiteral("groupId");
    const int folderId = folderIdOf(ctx.request, field);
    const Folder* folder = ctx.state.fleet.folder(folderId);
    // Folder 0 is accepted without a lookup. Another account's folder gets the same answer as one
    // that does not exist.
    if (folderId != 0 && (!folder || folder->owner != ctx.session->account))
        return noFolder();
    const QStringList ids = deviceIdsOf(ctx.request, {"devList", "devlist", "sbids"});
    // Covers the whole list before the first move, so one device held by someone else stops the
    // batch with nothing moved.
    if (const std::optional<SimReply> refused = refuseUnheld(ctx, ids))
        return *refused;
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [folderId](Device& d) { d.folderId = folderId; });
    return SimReply::ok(QJsonObject{{"moved", int(ids.size())}});
}

// Several ids may be sent, and all of them then get the same name. The name is checked before the
// ids, so a blank name is reported first.
SimReply nameDevice(const RouteContext& ctx)
{
    const QStringList ids = deviceIdsOf(ctx.request, {"devId", "sbid"});
    const QString name = ctx.request.param(QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("名称不能为空"));
    if (const std::optional<SimReply> refused = refuseUnheld(ctx, ids))
        return *refused;
    // The lambda may hold the name by reference because it is used within the update call here.
    for (const QString& id : ids)
        ctx.state.fleet.update(id, [&name](Device& d) { d.name = name; });
    return SimReply::ok(QJsonValue());
}

}  // namespace

// The path client/device_list appears under two methods with different meanings: POST moves
// devices and PUT names them.
void addFolderRoutes(Router& router)
{
    router.add("GET", backendPath("client/group"), Access::Customer, listFolders);
    router.add("POST", backendPath("client/group"), Access::Customer, createFolder);
    router.add("POST", backendPath("client/group_put"), Access::Customer, renameFolder);
    router.add("POST", backendPath("client/group_del"), Access::Customer, deleteFolder);
    router.add("POST", backendPath("client/device_list"), Access::Customer, moveToFolder);
    router.add("PUT", backendPath("client/device_list"), Access::Customer, nameDevice);
}

}  // namespace kvsim
