#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/pkg_rows.h"

#include <QNetworkReply>

namespace {

bool isPersonal(const QString& role)
{
    return role == QLatin1String("user");
}

}  // namespace

// Shelf and review rows share pkgRows: whichever of them was asked for last fills it.
void AppController::fillPkgRows(QNetworkReply* reply, const QString& fallback,
                                QVariantMap (*rowFrom)(const QJsonObject&))
{
    ++m_pkgListSerial;
    onSessionReply(reply, m_pkgListSerial, [this, reply, fallback, rowFrom] {
        setBusy(false);
        m_pkgRows.clear();
        const ApiResult result = judgeReply(reply, fallback);
        if (result.ok) {
            for (const QJsonValue& value : result.json.value(QStringLiteral("data")).toArray())
                if (value.isObject())
                    m_pkgRows.append(rowFrom(value.toObject()));
        } else {
            showToast(result.error);
        }
        emit pkgRowsChanged();
    });
}

void AppController::refreshPkgShelf(const QString& shelf)
{
    // Stored when the request is sent, not when it succeeds; deletePkgKey reads it to know which
    // shelf to reload.
    m_pkgShelf = shelf.trimmed().isEmpty() ? QStringLiteral("public") : shelf.trimmed();
    setBusy(true);
    QUrlQuery query;
    addFormField(query, QStringLiteral("shelf"), m_pkgShelf);
    fillPkgRows(postForm(m_apiBase,
                         isPersonal(m_role) ? QStringLiteral("client/pkgs") : QStringLiteral("pkgs/list.json"), query,
                         true),
                QStringLiteral("货架加载失败"), &pkgRowFrom);
}

void AppController::refreshPkgAudit()
{
    if (!isPersonal(m_role)) {
        // A shelf list still on its way no longer fills the rows, and its reply, dropped, will not end the
        // busy state it set: that ends here.
        ++m_pkgListSerial;
        setBusy(false);
        m_pkgRows.clear();
        emit pkgRowsChanged();
        return;
    }
    setBusy(true);
    fillPkgRows(getJson(QStringLiteral("client/pkg_audit"), QUrlQuery(), true), QStringLiteral("提审列表加载失败"),
                &pkgAuditRowFrom);
}

void AppController::refreshPkgJb()
{
    m_pkgJbMixed = false;
    m_pkgJbHint.clear();
    m_pkgJbType = -1;
    const QStringList targets = targetIds(QString(), false);
    ++m_pkgJbSerial;
    if (targets.isEmpty()) {
        emit pkgJbChanged();
        return;
    }
    QUrlQuery query;
    addFormField(query, QStringLiteral("ids"), targets.join(QLatin1Char(',')));
    QNetworkReply* reply = postForm(
        m_apiBase, isPersonal(m_role) ? QStringLiteral("client/jb_types") : QStringLiteral("device.jb_types.json"),
        query, true);
    onSessionReply(reply, m_pkgJbSerial, [this, reply] {
        // No transport or envelope test: an unusable reply reads as no kinds at all.
        const JailbreakState state =
            jailbreakStateFrom(replyObject(reply->readAll()).value(QStringLiteral("data")).toArray());
        m_pkgJbMixed = state.mixed;
        m_pkgJbType = state.type;
        m_pkgJbHint = state.hint;
        emit pkgJbChanged();
    });
}

void AppController::promptInstallSelected()
{
    // Installing needs devices to act on, so an empty selection stops here; promptMyAppsSelected
    // opens its picker without one.
    if (targetIds(QString(), false).isEmpty()) {
        showToast(QStringLiteral("先勾选设备"));
        return;
    }
    m_pkgShelf = QStringLiteral("public");
    emit pkgPickRequested();
}

void AppController::promptMyAppsSelected()
{
    m_pkgShelf = QStringLiteral("mine");
    emit pkgPickRequested();
}
