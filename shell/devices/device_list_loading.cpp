#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/device_json.h"

#include <QNetworkReply>

namespace {

constexpr int kPageSize = 200;
constexpr int kMaxPages = 50;

}  // namespace

bool AppController::isDemoSession() const
{
    return m_demoMode || token == QLatin1String("mock-value");
}

void AppController::refreshDevices()
{
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    if (isDemoSession()) {
        setStatusText(QStringLiteral("%1 台设备 · 演示").arg(devices.rowCount()));
        return;
    }
    setBusy(true);
    devicePageRows = QJsonArray();
    devicePage = 1;
    ++deviceLoadSerial;
    fetchDevicePage();
}

void AppController::fetchDevicePage()
{
    QUrlQuery query;
    addFormField(query, QStringLiteral("page"), QString::number(devicePage));
    addFormField(query, QStringLiteral("pagesize"), QString::number(kPageSize));
    addFormField(query, QStringLiteral("limit"), QString::number(kPageSize));
    QNetworkReply* reply = m_role == QLatin1String("user")
        ? getJson(QStringLiteral("client/device_list"), query, true)
        : postForm(m_apiBase, QStringLiteral("ops.device.list.json"), query, true);
    const quint64 serial = deviceLoadSerial;
    connect(reply, &QNetworkReply::finished, this, [this, reply, serial, session = m_sessionSerial] {
        reply->deleteLater();
        // A page of a load that a newer refresh or the session's end replaced changes nothing, not even on failure.
        if (serial != deviceLoadSerial || session != m_sessionSerial)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            setBusy(false);
            setStatusText(QStringLiteral("加载失败"));
            return;
        }
        QString parseError;
        QJsonObject root = replyObject(reply->readAll(), &parseError);
        // A page whose data is no list is a failure: taken as empty it would pass a partial fleet
        // (or none) for the whole one and lose the flags kept by id.
        const std::optional<QJsonArray> listed =
            parseError.isEmpty() && isApiOk(root, reply) ? deviceListOf(root) : std::nullopt;
        if (!listed) {
            setBusy(false);
            setStatusText(QStringLiteral("加载失败"));
            return;
        }
        const QJsonArray& page = *listed;
        for (const QJsonValue& element : page)
            devicePageRows.append(element);
        const QJsonValue countValue = root.value(QStringLiteral("count"));
        const qint64 count = countValue.isDouble() ? jsonNumberToInt64(countValue.toDouble()) : 0;
        const bool done =
            page.size() < kPageSize || (count > 0 && devicePageRows.size() >= count) || devicePage >= kMaxPages;
        if (!done) {
            ++devicePage;
            fetchDevicePage();
            return;
        }
        setBusy(false);
        root.insert(QStringLiteral("data"), devicePageRows);
        root.insert(QStringLiteral("count"), count > 0 ? count : devicePageRows.size());
        devicePageRows = QJsonArray();
        parseDeviceList(QJsonDocument(root));
    });
}

void AppController::parseDeviceList(const QJsonDocument& doc)
{
    const QJsonObject root = doc.object();
    if (!isApiOk(root, nullptr)) {
        setStatusText(QStringLiteral("加载失败"));
        return;
    }
    const auto list = deviceListOf(root);
    if (!list) {
        setStatusText(QStringLiteral("加载失败"));
        return;
    }
    QList<DeviceRow> rows = deviceRowsFromJson(*list);
    const qsizetype count = rows.size();
    devices.setDevices(std::move(rows));
    setStatusText(QStringLiteral("%1 台设备").arg(count));
    // Tiles ask for fresh URLs; the first load of a session may still lack the gateway.
    if (thumbGatewayBase.isEmpty())
        refreshStreamConfig();
    else if (!token.isEmpty())
        bumpThumbRev();
    if (m_role == QLatin1String("user"))
        refreshDeviceGroups();
    else
        refreshOpsGroups();
}
