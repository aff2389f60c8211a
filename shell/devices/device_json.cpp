#include "devices/device_json.h"

#include "app/reply_rule.h"
#include "devices/device_record_rules.h"

#include <QHash>
#include <array>

namespace {

using namespace device_record;

const QHash<QString, Key>& keyTable()
{
    static const QHash<QString, Key> table = [] {
        QHash<QString, Key> keys;
        for (int k = 0; k < KeyCount; ++k)
            keys.insert(QString::fromLatin1(keyNames[k].data(), qsizetype(keyNames[k].size())), Key(k));
        return keys;
    }();
    return table;
}

// Where each key sits in one object, found in one walk over its members: a fleet load reads ten
// thousand objects, and looking some thirty keys up by name in each costs nearly twice as much.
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
    QString text(Key key) const { return jsonToString(value(key)); }
    std::optional<GroupFolder> group() const
    {
        const QJsonValue group = value(KeyGroup);
        if (!group.isObject())
            return std::nullopt;
        const QJsonObject g = group.toObject();
        return GroupFolder{g.value(QLatin1String("id")).toInt(), jsonToString(g.value(QLatin1String("name")))};
    }

private:
    QJsonObject::const_iterator m_begin;
    std::array<qsizetype, KeyCount> m_at;
};

}  // namespace

QString deviceIdOf(const QJsonObject& obj)
{
    return firstText(DeviceFields(obj), idKeys);
}

std::optional<DeviceRow> deviceRowFromJson(const QJsonObject& obj)
{
    return rowFrom(DeviceFields(obj));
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
