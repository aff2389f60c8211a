#include "devices/device_json.h"

#include "app/reply_rule.h"

#include <QHash>
#include <array>

namespace {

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

struct Run {
    Key first;
    Key last;
};

constexpr Run idKeys{KeyShebeiid, KeyId};
constexpr Run nameKeys{KeyMName, KeyTitle};
constexpr Run roomKeys{KeyCatalogue, KeyRoomId};
constexpr Run statusKeys{KeyExpireUnderTime, KeyStatus};
constexpr Run probeKeys{KeyProbeSeverity, KeyProbeUnderSeverity};
constexpr Run authKeys{KeyAuth, KeyAuthPeer};
constexpr Run holderKeys{KeyToUser, KeyUser};

const QHash<QString, Key>& keyTable()
{
    static const QHash<QString, Key> table = {
        {QStringLiteral("shebeiid"), KeyShebeiid},
        {QStringLiteral("devId"), KeyDevId},
        {QStringLiteral("sbid"), KeySbid},
        {QStringLiteral("deviceId"), KeyDeviceId},
        {QStringLiteral("id"), KeyId},
        {QStringLiteral("MName"), KeyMName},
        {QStringLiteral("m_name"), KeyMUnderName},
        {QStringLiteral("name"), KeyName},
        {QStringLiteral("remark"), KeyRemark},
        {QStringLiteral("title"), KeyTitle},
        {QStringLiteral("catalogue"), KeyCatalogue},
        {QStringLiteral("cataloguename"), KeyCatalogueName},
        {QStringLiteral("room_id"), KeyRoomUnderId},
        {QStringLiteral("roomid"), KeyRoomId},
        {QStringLiteral("expire_time"), KeyExpireUnderTime},
        {QStringLiteral("expireTime"), KeyExpireTime},
        {QStringLiteral("leaseLabel"), KeyLeaseLabel},
        {QStringLiteral("OpsStateLabel"), KeyOpsStateLabel},
        {QStringLiteral("status"), KeyStatus},
        {QStringLiteral("probeSeverity"), KeyProbeSeverity},
        {QStringLiteral("probe_severity"), KeyProbeUnderSeverity},
        {QStringLiteral("auth"), KeyAuth},
        {QStringLiteral("authPeer"), KeyAuthPeer},
        {QStringLiteral("ToUser"), KeyToUser},
        {QStringLiteral("user"), KeyUser},
        {QStringLiteral("isShared"), KeyIsShared},
        {QStringLiteral("is_shared"), KeyIsUnderShared},
        {QStringLiteral("group"), KeyGroup},
        {QStringLiteral("folderId"), KeyFolderId},
        {QStringLiteral("folderName"), KeyFolderName},
        {QStringLiteral("opsGroupId"), KeyOpsGroupId},
    };
    return table;
}

// Where each key above sits in one object, found in one walk over its members: a fleet load reads
// ten thousand objects, and looking some thirty keys up by name in each costs nearly twice as much.
class DeviceFields {
public:
    explicit DeviceFields(const QJsonObject& obj)
        : m_begin(obj.constBegin())
    {
        m_at.fill(-1);
        const QHash<QString, Key>& table = keyTable();
        qsizetype i = 0;
        for (auto it = m_begin, end = obj.constEnd(); it != end; ++it, ++i) {
            const auto key = table.constFind(it.key());
            if (key != table.cend())
                m_at[*key] = i;
        }
    }

    bool contains(Key key) const { return m_at[key] >= 0; }
    // The member's value; undefined when the object lacks the key, as QJsonObject::value gives it.
    QJsonValue value(Key key) const
    {
        return contains(key) ? QJsonValue(m_begin[m_at[key]]) : QJsonValue(QJsonValue::Undefined);
    }

    QString firstText(Run run) const
    {
        for (int k = run.first; k <= run.last; ++k) {
            if (!contains(Key(k)))
                continue;
            QString text = jsonToString(value(Key(k)));
            if (!text.isEmpty())
                return text;
        }
        return {};
    }

private:
    QJsonObject::const_iterator m_begin;
    std::array<qsizetype, KeyCount> m_at;
};

bool sharedFlag(const DeviceFields& fields)
{
    const QJsonValue v = fields.value(fields.contains(KeyIsShared) ? KeyIsShared : KeyIsUnderShared);
    return v.toVariant().toInt() == 1 || jsonToString(v) == QLatin1String("1") || v.toBool();
}

void readFolder(const DeviceFields& fields, DeviceRow& row)
{
    static const QString defaultFolder = QStringLiteral("常用（未分组）");
    const QJsonValue group = fields.value(KeyGroup);
    if (group.isObject()) {
        const QJsonObject g = group.toObject();
        row.folderId = g.value(QLatin1String("id")).toInt();
        row.folderLabel = jsonToString(g.value(QLatin1String("name")));
        if (row.folderLabel.isEmpty())
            row.folderLabel = QStringLiteral("未命名");
    } else if (fields.contains(KeyFolderId)) {
        row.folderId = fields.value(KeyFolderId).toInt();
        row.folderLabel = jsonToString(fields.value(KeyFolderName));
        if (row.folderLabel.isEmpty())
            row.folderLabel = defaultFolder;
    } else {
        row.folderId = 0;
        row.folderLabel = defaultFolder;
    }
}

}  // namespace

QString deviceIdOf(const QJsonObject& obj)
{
    return DeviceFields(obj).firstText(idKeys);
}

std::optional<DeviceRow> deviceRowFromJson(const QJsonObject& obj)
{
    const DeviceFields fields(obj);
    DeviceRow row;
    row.deviceId = fields.firstText(idKeys);
    if (row.deviceId.isEmpty())
        return std::nullopt;
    row.name = fields.firstText(nameKeys);
    if (row.name.isEmpty())
        row.name = row.deviceId;
    row.room = fields.firstText(roomKeys);
    row.status = fields.firstText(statusKeys);
    row.probeSeverity = fields.firstText(probeKeys);
    row.authPeer = fields.firstText(authKeys);
    row.isShared = sharedFlag(fields);
    readFolder(fields, row);
    row.holder = fields.firstText(holderKeys);
    row.leaseIdle = jsonToString(fields.value(KeyLeaseLabel)) == QStringLiteral("空闲") || row.holder.isEmpty();
    row.opsGroupId = fields.value(KeyOpsGroupId).toInt();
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
