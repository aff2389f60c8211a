#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"

#include <QNetworkReply>

namespace {

// The label of folder 0, which is added on this side and not taken from the reply.
const QString kDefaultFolderLabel = QStringLiteral("常用（未分组）");

// The objects of the reply's "data" array; none after a transport error. The reply rule is not
// applied: a list with an error code still counts.
QList<QJsonObject> listedObjects(QNetworkReply* reply)
{
    QList<QJsonObject> objects;
    if (reply->error() != QNetworkReply::NoError)
        return objects;
    // When "data" is missing or is no array, toArray gives an empty one, so the caller sees no
    // groups and no error.
    for (const QJsonValue& element : replyObject(reply->readAll()).value(QStringLiteral("data")).toArray()) {
        if (element.isObject())
            objects.append(element.toObject());
    }
    return objects;
}

}  // namespace

void AppController::refreshDeviceGroups()
{
    ++m_deviceGroupsSerial;
    if (m_role != QLatin1String("user") || token.isEmpty()) {
        m_deviceGroups.clear();
        emit deviceGroupsChanged();
        return;
    }
    QNetworkReply* reply = getJson(QStringLiteral("client/group"), QUrlQuery(), true);
    // A refresh asked for later owns the list.
    onSessionReply(reply, m_deviceGroupsSerial, [this, reply] {
        QVariantList groups{QVariantMap{{QStringLiteral("id"), 0}, {QStringLiteral("label"), kDefaultFolderLabel}}};
        for (const QJsonObject& group : listedObjects(reply))
            groups.append(QVariantMap{{QStringLiteral("id"), group.value(QStringLiteral("id")).toInt()},
                                      {QStringLiteral("label"), jsonToString(group.value(QStringLiteral("name")))}});
        m_deviceGroups = groups;
        emit deviceGroupsChanged();
    });
}

void AppController::refreshOpsGroups()
{
    ++m_opsGroupsSerial;
    if (m_role == QLatin1String("user") || token.isEmpty()) {
        m_opsGroups.clear();
        emit opsGroupsChanged();
        return;
    }
    QNetworkReply* reply = getJson(QStringLiteral("ops/group"), QUrlQuery(), true);
    onSessionReply(reply, m_opsGroupsSerial, [this, reply] {
        QVariantList groups;
        for (const QJsonObject& group : listedObjects(reply))
            groups.append(QVariantMap{{QStringLiteral("id"), group.value(QStringLiteral("id")).toInt()},
                                      {QStringLiteral("name"), jsonToString(group.value(QStringLiteral("name")))},
                                      {QStringLiteral("kind"), group.value(QStringLiteral("kind")).toInt()},
                                      {QStringLiteral("count"), group.value(QStringLiteral("count")).toInt()}});
        m_opsGroups = groups;
        emit opsGroupsChanged();
    });
}

void AppController::forgetGroupLists()
{
    if (!m_deviceGroups.isEmpty()) {
        m_deviceGroups.clear();
        emit deviceGroupsChanged();
    }
    if (!m_opsGroups.isEmpty()) {
        m_opsGroups.clear();
        emit opsGroupsChanged();
    }
}

void AppController::createDeviceGroup(const QString& name)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("文件夹仅个人账号可用"));
        return;
    }
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        showToast(QStringLiteral("分组名不能空"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("name"), trimmed);
    // The request lambda refers to the local form, so it must run before this method returns. The
    // follow-up captures only this and may run later.
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("client/group"), form, true); },
        QStringLiteral("已新建分组"), QStringLiteral("新建失败"), ChangeFailure::Msg,
        [this] {
            // Asked for directly because refreshDevices reaches the folders only after its last
            // page has been read, and not at all when that load fails.
            refreshDeviceGroups();
            refreshDevices();
        });
}

void AppController::renameDeviceGroup(int groupId, const QString& name)
{
    // Folder 0 is the built-in entry, so only ids from 1 up can be renamed. A wrong role gets the
    // same toast.
    if (m_role != QLatin1String("user") || groupId <= 0) {
        showToast(QStringLiteral("先选一个文件夹"));
        return;
    }
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        showToast(QStringLiteral("分组名不能空"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("id"), QString::number(groupId));
    addFormField(form, QStringLiteral("name"), trimmed);
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("client/group_put"), form, true); },
        QStringLiteral("已改名"), QStringLiteral("改名失败"), ChangeFailure::Msg,
        [this] {
            refreshDeviceGroups();
            // Device objects carry their folder's name beside its id, so a rename puts the rows
            // loaded earlier out of date.
            refreshDevices();
        });
}

void AppController::deleteDeviceGroup(int groupId)
{
    // As with renaming, the built-in folder is refused before anything is sent.
    if (m_role != QLatin1String("user") || groupId <= 0) {
        showToast(QStringLiteral("先选一个文件夹"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("id"), QString::number(groupId));
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("client/group_del"), form, true); },
        QStringLiteral("已删除分组，设备回到未分组"), QStringLiteral("删除失败"), ChangeFailure::Msg,
        [this] {
            refreshDeviceGroups();
            refreshDevices();
        });
}

// Unlike renaming and deleting, this lets groupId 0 through, since the ungrouped folder is a place
// a device can be moved to. A blank sbid ends the call without a toast.
void AppController::moveDeviceGroup(const QString& sbid, int groupId)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("移动分组仅个人账号可用"));
        return;
    }
    const QString id = sbid.trimmed();
    if (id.isEmpty())
        return;
    const QString group = QString::number(groupId);
    QUrlQuery form;
    // The group goes out under two names and the device under three, with equal values, so they
    // have to be changed together.
    addFormField(form, QStringLiteral("groupId"), group);
    addFormField(form, QStringLiteral("groupid"), group);
    addFormField(form, QStringLiteral("devList"), id);
    addFormField(form, QStringLiteral("devlist"), id);
    addFormField(form, QStringLiteral("sbids"), id);
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("client/device_list"), form, true); },
        QStringLiteral("已更换分组"), QStringLiteral("换组失败"), ChangeFailure::MsgAndData,
        [this] {
            refreshDevices();
            refreshDeviceGroups();
        });
}

void AppController::createOpsGroup(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        showToast(QStringLiteral("组名不能空"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("name"), trimmed);
    // The form holds only a name and moves no device, so reloading the group list is enough.
    sendFleetChange(
        false, [&] { return postForm(m_apiBase, QStringLiteral("ops/group"), form, true); },
        QStringLiteral("已新建工作组"), QStringLiteral("新建工作组失败"), ChangeFailure::Msg,
        [this] { refreshOpsGroups(); });
}

// Acts on the ticked devices in one request, their ids joined by commas. With nothing ticked or a
// groupId below 1 it does nothing and shows no toast.
void AppController::moveSelectedOpsGroup(int groupId)
{
    const QStringList ids = devices.selectedIds();
    if (ids.isEmpty() || groupId <= 0)
        return;
    QUrlQuery form;
    addFormField(form, QStringLiteral("sbids"), ids.join(QLatin1Char(',')));
    addFormField(form, QStringLiteral("groupId"), QString::number(groupId));
    // The groups need no reload of their own here: for roles other than "user", a device load that
    // completes ends by calling refreshOpsGroups, which brings the new counts.
    sendFleetChange(
        false, [&] { return postForm(m_apiBase, QStringLiteral("ops/group_move"), form, true); },
        QStringLiteral("已移动"), QStringLiteral("移组失败"), ChangeFailure::Msg, [this] { refreshDevices(); });
}
