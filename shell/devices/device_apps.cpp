#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/app_rows.h"

#include <QNetworkReply>

void AppController::refreshDeviceApps(const QString& sbid)
{
    const QString target = sbid.trimmed().isEmpty() ? appPickSbid : sbid.trimmed();
    if (target.isEmpty()) {
        showToast(QStringLiteral("请先勾选设备"));
        return;
    }
    appPickSbid = target;
    setBusy(true);
    QUrlQuery query;
    addFormField(query, QStringLiteral("id"), target);
    addFormField(query, QStringLiteral("sbid"), target);
    addFormField(query, QStringLiteral("ids"), target);
    const bool user = m_role == QLatin1String("user");
    QNetworkReply* reply = postForm(
        m_apiBase, user ? QStringLiteral("client/get_apps") : QStringLiteral("device.get_apps.json"), query, true);
    // Only the list of the device asked for last is shown.
    ++m_appListSerial;
    onSessionReply(reply, m_appListSerial, [this, reply, target] {
        setBusy(false);
        m_appRows.clear();
        const ApiResult result = judgeReply(reply, QStringLiteral("应用列表加载失败"));
        if (!result.ok) {
            showToast(result.error);
            emit appRowsChanged();
            return;
        }
        m_appRows = appRowsFromData(result.json.value(QStringLiteral("data")));
        emit appRowsChanged();
        if (!m_appRows.isEmpty())
            signAppIcons(target);
    });
}

void AppController::signAppIcons(const QString& sbid)
{
    QStringList bundles;
    for (const QVariant& row : std::as_const(m_appRows))
        if (const QString bundle = row.toMap().value(QStringLiteral("bundle")).toString(); !bundle.isEmpty())
            bundles << bundle;
    if (bundles.isEmpty())
        return;
    QUrlQuery query;
    addFormField(query, QStringLiteral("sbid"), sbid);
    addFormField(query, QStringLiteral("id"), sbid);
    addFormField(query, QStringLiteral("bundles"), bundles.join(QLatin1Char(',')));
    const bool user = m_role == QLatin1String("user");
    QNetworkReply* reply =
        postForm(m_apiBase, user ? QStringLiteral("client/app_icon.sign") : QStringLiteral("device.app_icon.sign.json"),
                 query, true);
    onSessionReply(reply, [this, reply] {
        const ApiResult result = judgeReply(reply, QString());
        const QJsonObject urls =
            result.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("urls")).toObject();
        if (!result.ok || urls.isEmpty())
            return;
        // Icons decorate the rows shown by bundle. The value is a path under the API base, whatever it
        // holds: joined plainly, it cannot point the image loader at another host.
        bool changed = false;
        for (QVariant& row : m_appRows) {
            QVariantMap map = row.toMap();
            const QString path = jsonToString(urls.value(map.value(QStringLiteral("bundle")).toString()));
            if (path.isEmpty())
                continue;
            map.insert(QStringLiteral("iconUrl"), m_apiBase + QLatin1Char('/') + path);
            row = map;
            changed = true;
        }
        if (changed)
            emit appRowsChanged();
    });
}

void AppController::promptAppPick(const QString& purpose)
{
    const QStringList targets = targetIds(QString(), false);
    if (targets.isEmpty()) {
        showToast(QStringLiteral("请先勾选设备"));
        return;
    }
    // Only one device is asked for its apps, even when several are targeted.
    appPickSbid = targets.first();
    emit appPickRequested(purpose, appPickSbid);
}

void AppController::promptRunAppSelected()
{
    promptAppPick(QStringLiteral("run"));
}

void AppController::promptUninstallAppSelected()
{
    promptAppPick(QStringLiteral("uninstall"));
}
