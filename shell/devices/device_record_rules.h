#pragma once
// How a device object becomes a DeviceRow, written once over any reader of the object's members: the
// QJsonObject reader of device_json.cpp and the page scanner of device_page_reader.cpp. A reader
// offers, for the keys below, contains(key), text(key) (the member as jsonToString reads it, empty
// when absent), value(key) (the member as a QJsonValue, undefined when absent) and group() (the
// folder of a "group" member that holds an object, nothing otherwise).

#include "app/reply_rule.h"
#include "devices/device_row.h"

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace device_record {

// Every key a device object is read from. Text fields take the first non-empty of a run of keys, so
// each run is listed in its order of preference.
enum Key : int {
    KeyShebeiid,
    KeyDevId,
    KeySbid,
    KeyDeviceId,
    KeyId,
    KeyMName,
    KeyMUnderName,
    KeyName,
    KeyRemark,
    KeyTitle,
    KeyCatalogue,
    KeyCatalogueName,
    KeyRoomUnderId,
    KeyRoomId,
    KeyExpireUnderTime,
    KeyExpireTime,
    KeyLeaseLabel,
    KeyOpsStateLabel,
    KeyStatus,
    KeyProbeSeverity,
    KeyProbeUnderSeverity,
    KeyAuth,
    KeyAuthPeer,
    KeyToUser,
    KeyUser,
    KeyIsShared,
    KeyIsUnderShared,
    KeyGroup,
    KeyFolderId,
    KeyFolderName,
    KeyOpsGroupId,
    KeyCount
};

// The JSON name of each key, in the order of Key.
inline constexpr std::array<std::string_view, KeyCount> keyNames = {
    "shebeiid",   "devId",         "sbid",           "deviceId",   "id",         "MName",
    "m_name",     "name",          "remark",         "title",      "catalogue",  "cataloguename",
    "room_id",    "roomid",        "expire_time",    "expireTime", "leaseLabel", "OpsStateLabel",
    "status",     "probeSeverity", "probe_severity", "auth",       "authPeer",   "ToUser",
    "user",       "isShared",      "is_shared",      "group",      "folderId",   "folderName",
    "opsGroupId",
};

// The folder a "group" object names: its "id" as a JSON number (anything else 0) and its "name" as
// text.
struct GroupFolder {
    int id = 0;
    QString name;
};

struct Run {
    Key first;
    Key last;
};

inline constexpr Run idKeys{KeyShebeiid, KeyId};
inline constexpr Run nameKeys{KeyMName, KeyTitle};
inline constexpr Run roomKeys{KeyCatalogue, KeyRoomId};
inline constexpr Run statusKeys{KeyExpireUnderTime, KeyStatus};
inline constexpr Run probeKeys{KeyProbeSeverity, KeyProbeUnderSeverity};
inline constexpr Run authKeys{KeyAuth, KeyAuthPeer};
inline constexpr Run holderKeys{KeyToUser, KeyUser};

template <typename Fields>
QString firstText(const Fields& fields, Run run)
{
    for (int k = run.first; k <= run.last; ++k) {
        if (!fields.contains(Key(k)))
            continue;
        QString text = fields.text(Key(k));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

template <typename Fields>
bool sharedFlag(const Fields& fields)
{
    const Key key = fields.contains(KeyIsShared) ? KeyIsShared : KeyIsUnderShared;
    const QJsonValue v = fields.value(key);
    return v.toVariant().toInt() == 1 || fields.text(key) == QLatin1String("1") || v.toBool();
}

template <typename Fields>
void readFolder(const Fields& fields, DeviceRow& row)
{
    static const QString defaultFolder = QStringLiteral("常用（未分组）");
    if (std::optional<GroupFolder> group = fields.group()) {
        row.folderId = group->id;
        row.folderLabel = group->name.isEmpty() ? QStringLiteral("未命名") : std::move(group->name);
    } else if (fields.contains(KeyFolderId)) {
        row.folderId = fields.value(KeyFolderId).toInt();
        row.folderLabel = fields.text(KeyFolderName);
        if (row.folderLabel.isEmpty())
            row.folderLabel = defaultFolder;
    } else {
        row.folderId = 0;
        row.folderLabel = defaultFolder;
    }
}

// The row of one device object; nothing when it carries no id. The UI flags start false.
template <typename Fields>
std::optional<DeviceRow> rowFrom(const Fields& fields)
{
    static const QString idle = QStringLiteral("空闲");
    DeviceRow row;
    row.deviceId = firstText(fields, idKeys);
    if (row.deviceId.isEmpty())
        return std::nullopt;
    row.name = firstText(fields, nameKeys);
    if (row.name.isEmpty())
        row.name = row.deviceId;
    row.room = firstText(fields, roomKeys);
    row.status = firstText(fields, statusKeys);
    row.probeSeverity = firstText(fields, probeKeys);
    row.authPeer = firstText(fields, authKeys);
    row.isShared = sharedFlag(fields);
    readFolder(fields, row);
    row.holder = firstText(fields, holderKeys);
    row.leaseIdle = fields.text(KeyLeaseLabel) == idle || row.holder.isEmpty();
    row.opsGroupId = fields.value(KeyOpsGroupId).toInt();
    return row;
}

}  // namespace device_record
