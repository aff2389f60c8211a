#include "devices/device_json.h"

#include "app/reply_rule.h"

#include <initializer_list>

namespace {

QString firstText(const QJsonObject& obj, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString text = jsonToString(obj.value(QLatin1String(key)));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

bool sharedFlag(const QJsonObject& obj)
{
    const QJsonValue v = obj.contains(QLatin1String("isShared")) ? obj.value(QLatin1String("isShared"))
                                                                 : obj.value(QLatin1String("is_shared"));
    return v.toVariant().toInt() == 1 || jsonToString(v) == QLatin1String("1") || v.toBool();
}

void readFolder(const QJsonObject& obj, DeviceRow& row)
{
    static const QString defaultFolder = QStringLiteral("常用（未分组）");
    const QJsonValue group = obj.value(QLatin1String("group"));
    if (group.isObject()) {
        const QJsonObject g = group.toObject();
        row.folderId = g.value(QLatin1String("id")).toInt();
        row.folderLabel = jsonToString(g.value(QLatin1String("name")));
        if (row.folderLabel.isEmpty())
            row.folderLabel = QStringLiteral("未命名");
    } else if (obj.contains(QLatin1String("folderId"))) {
        row.folderId = obj.value(QLatin1String("folderId")).toInt();
        row.folderLabel = jsonToString(obj.value(QLatin1String("folderName")));
        if (row.folderLabel.isEmpty())
            row.folderLabel = defaultFolder;
    } else {
        row.folderId = 0;
        row.folderLabel = defaultFolder;
    }
}

} // namespace

QString deviceIdOf(const QJsonObject& obj)
{
    return firstText(obj, {"shebeiid", "devId", "sbid", "deviceId", "id"});
}

std::optional<DeviceRow> deviceRowFromJson(const QJsonObject& obj)
{
    DeviceRow row;
    row.deviceId = deviceIdOf(obj);
    if (row.deviceId.isEmpty())
        return std::nullopt;
    row.name = firstText(obj, {"MName", "m_name", "name", "remark", "title"});
    if (row.name.isEmpty())
        row.name = row.deviceId;
    row.room = firstText(obj, {"catalogue", "cataloguename", "room_id", "roomid"});
    row.status = firstText(obj, {"expire_time", "expireTime", "leaseLabel", "OpsStateLabel", "status"});
    row.probeSeverity = firstText(obj, {"probeSeverity", "probe_severity"});
    row.authPeer = firstText(obj, {"auth", "authPeer"});
    row.isShared = sharedFlag(obj);
    readFolder(obj, row);
    row.holder = firstText(obj, {"ToUser", "user"});
    row.leaseIdle = jsonToString(obj.value(QLatin1String("leaseLabel"))) == QStringLiteral("空闲") || row.holder.isEmpty();
    row.opsGroupId = obj.value(QLatin1String("opsGroupId")).toInt();
    return row;
}

QList<DeviceRow> deviceRowsFromJson(const QJsonArray& list)
{
    QList<DeviceRow> rows;
    rows.reserve(list.size());
    for (const QJsonValue& v : list) {
        if (!v.isObject())
            continue;
        if (auto row = deviceRowFromJson(v.toObject()))
            rows.append(std::move(*row));
    }
    return rows;
}

std::optional<QJsonArray> deviceListOf(const QJsonObject& root)
{
    const QJsonValue data = root.value(QLatin1String("data"));
    if (data.isArray())
        return data.toArray();
    const QJsonValue list = data.toObject().value(QLatin1String("list"));
    if (list.isArray())
        return list.toArray();
    return std::nullopt;
}
