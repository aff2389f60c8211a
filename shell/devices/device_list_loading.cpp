#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/device_page_reader.h"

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
    ++deviceLoadSerial;
    dropDevicePageAhead();
    devicePageRows.clear();
    m_devicePageElements = 0;
    m_devicePageCount = 0;
    devicePage = 1;
    fetchDevicePage();
}

QNetworkReply* AppController::fetchDevicePage()
{
    QUrlQuery query;
    addFormField(query, QStringLiteral("page"), QString::number(devicePage));
    addFormField(query, QStringLiteral("pagesize"), QString::number(kPageSize));
    addFormField(query, QStringLiteral("limit"), QString::number(kPageSize));
    QNetworkReply* reply = m_role == QLatin1String("user")
        ? getJson(QStringLiteral("client/device_list"), query, true)
        : postForm(m_apiBase, QStringLiteral("ops.device.list.json"), query, true);
    // A page of a load that a newer refresh replaced changes nothing, not even on failure.
    onSessionReply(reply, deviceLoadSerial, [this, reply, page = devicePage] { readDevicePageReply(reply, page); });
    return reply;
}

void AppController::readDevicePageReply(QNetworkReply* reply, int page)
{
    if (reply == m_devicePageAhead)
        m_devicePageAhead = nullptr;
    if (reply->error() != QNetworkReply::NoError)
        return failDeviceLoad();
    // When the count so far says another page follows this one, it is asked for before this one is
    // read, so that the reading and the next page's way here overlap. Still one request at a time.
    if (page < kMaxPages && m_devicePageCount > 0 && m_devicePageElements + kPageSize < m_devicePageCount) {
        devicePage = page + 1;
        m_devicePageAhead = fetchDevicePage();
    }
    // A page whose data is no list is a failure: taken as empty it would pass a partial fleet (or
    // none) for the whole one and lose the flags kept by id.
    std::optional<DevicePage> read = readDevicePage(reply->readAll());
    if (!read || !isApiOk(read->envelope, reply))
        return failDeviceLoad();
    if (devicePageRows.isEmpty())
        devicePageRows = std::move(read->rows);
    else
        devicePageRows.append(std::move(read->rows));
    m_devicePageElements += read->elements;
    const QJsonValue countValue = read->envelope.value(QLatin1String("count"));
    m_devicePageCount = countValue.isDouble() ? jsonNumberToInt64(countValue.toDouble()) : 0;
    const bool done = read->elements < kPageSize || (m_devicePageCount > 0 && m_devicePageElements >= m_devicePageCount)
        || page >= kMaxPages;
    if (!done) {
        if (!m_devicePageAhead) {
            devicePage = page + 1;
            fetchDevicePage();
        }
        return;
    }
    dropDevicePageAhead();
    setBusy(false);
    parseDeviceList(std::exchange(devicePageRows, {}));
}

void AppController::failDeviceLoad()
{
    dropDevicePageAhead();
    setBusy(false);
    setStatusText(QStringLiteral("加载失败"));
}

void AppController::dropDevicePageAhead()
{
    if (!m_devicePageAhead)
        return;
    QNetworkReply* ahead = m_devicePageAhead;
    m_devicePageAhead = nullptr;
    ahead->disconnect(this);
    ahead->abort();
    ahead->deleteLater();
}

void AppController::parseDeviceList(QList<DeviceRow> rows)
{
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
