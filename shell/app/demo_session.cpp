/*
 * Fills the controller with a made-up user session: role, base, name, token, devices and a demo
 * catalog, ending on the buy page. The demo flag is set before the other signals go out, so a
 * handler that calls refreshCapabilities gets the demo answer and sends no request.
 */
#include "app/AppController.h"

#include "devices/device_row.h"

namespace {

constexpr int kDemoDevices = 6;

}  // namespace

void AppController::demoEnter()
{
    // A session of its own: replies of whatever session ran before change nothing in it.
    ++m_sessionSerial;
    m_demoMode = true;
    emit demoModeChanged();
    m_role = QStringLiteral("user");
    m_apiBase = QStringLiteral("http://127.0.0.1:60002");
    m_username = QStringLiteral("demo");
    emit roleChanged();
    emit apiBaseChanged();
    emit usernameChanged();
    // Read before the token is set, so loggedInChanged goes out only on a real change.
    const bool wasLoggedIn = loggedIn();
    token = QStringLiteral("mock-value");
    if (!wasLoggedIn)
        emit loggedInChanged();

    QList<DeviceRow> rows;
    for (int n = 1; n <= kDemoDevices; ++n) {
        DeviceRow row;
        // Ids run from 5501 to 5506.
        row.deviceId = QString::number(5500 + n);
        row.name = QStringLiteral("设备-%1").arg(n);
        row.room = QStringLiteral("A01");
        row.status = QStringLiteral("在线");
        rows.append(row);
    }
    devices.setDevices(std::move(rows));
    loadDemoCatalog();
    m_currentPage = QStringLiteral("buy");
    emit currentPageChanged();
    setStatusText(QStringLiteral("%1 台设备 · 演示办理").arg(kDemoDevices));
    setCommerceHint(QStringLiteral("演示套餐（购机 / 续费 / 激活码）"));
}
