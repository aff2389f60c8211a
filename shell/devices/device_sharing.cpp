/*
 * Turns a rename, an access grant, its return or a device transfer into one form request, and
 * answers two questions about a device's sharing from the loaded list. Each change trims its
 * inputs and stops before any request when the role or an input is unfit. It then fills a form and
 * hands sendFleetChange a closure that sends it, the success and failure texts, a ChangeFailure
 * kind and a closure calling refreshDevices. The methods leave the rows alone themselves and rely
 * on that reload.
 */
#include "app/AppController.h"

#include "app/form_fields.h"

#include <QNetworkReply>

namespace {

constexpr qsizetype kMaxRemarkLength = 40;  // UTF-16 code units

}  // namespace

void AppController::setDeviceRemark(const QString& sbid, const QString& remark)
{
    const QString id = sbid.trimmed();
    const QString text = remark.trimmed();
    if (id.isEmpty() || text.isEmpty()) {
        showToast(QStringLiteral("名称不能为空"));
        return;
    }
    // Measured after trimming, so surrounding blanks do not count: 40 units pass, 41 are refused.
    // A character outside the BMP takes two units, so 21 such emoji count as 42 and are refused.
    if (text.size() > kMaxRemarkLength) {
        showToast(QStringLiteral("名称最多 40 字"));
        return;
    }
    QUrlQuery form;
    const auto reload = [this] { refreshDevices(); };
    // Role "user" sends the id under two names through putForm and returns; any other role, an
    // empty one included, falls through to the remark form below.
    if (m_role == QLatin1String("user")) {
        addFormField(form, QStringLiteral("devId"), id);
        addFormField(form, QStringLiteral("sbid"), id);
        addFormField(form, QStringLiteral("name"), text);
        sendFleetChange(
            true, [&] { return putForm(QStringLiteral("client/device_list"), form, true); },
            QStringLiteral("设备名已更新"), QStringLiteral("改名失败"), ChangeFailure::MsgAndData, reload);
        return;
    }
    addFormField(form, QStringLiteral("ids"), id);
    addFormField(form, QStringLiteral("remark"), text);
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("apiphone.setremark.json"), form, true); },
        QStringLiteral("备注已更新"), QStringLiteral("改备注失败"), ChangeFailure::Msg, reload);
}

void AppController::authorizeDevice(const QString& sbid, const QString& peer, int hours)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("授权仅个人账号可用"));
        return;
    }
    const QString ids = sbid.trimmed();
    const QString user = peer.trimmed();
    // Zero and negative hours are refused here, so "val" is at least 1.
    if (ids.isEmpty() || user.isEmpty() || hours <= 0) {
        showToast(QStringLiteral("请填写对方账号与小时数"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("ids"), ids);
    addFormField(form, QStringLiteral("sbids"), ids);
    addFormField(form, QStringLiteral("user"), user);
    addFormField(form, QStringLiteral("dty"), QStringLiteral("4"));
    addFormField(form, QStringLiteral("val"), QString::number(hours));
    addFormField(form, QStringLiteral("agree"), QStringLiteral("1"));
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("user/authto"), form, true); }, QStringLiteral("已授权"),
        QStringLiteral("授权失败"), ChangeFailure::ErrorText, [this] { refreshDevices(); });
}

void AppController::revokeDeviceAuth(const QString& sbid)
{
    // The short form takes the owner's side: false selects user/authback.
    revokeDeviceAuth(sbid, false);
}

void AppController::revokeDeviceAuth(const QString& sbid, bool asSharee)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("收回授权仅个人账号可用"));
        return;
    }
    const QString ids = sbid.trimmed();
    // A blank id ends here without a toast, unlike in the other changes.
    if (ids.isEmpty())
        return;
    QUrlQuery form;
    addFormField(form, QStringLiteral("ids"), ids);
    addFormField(form, QStringLiteral("sbids"), ids);
    // The flag decides only this path and the success text; the form and the failure text are the
    // same for both sides.
    const QString path = asSharee ? QStringLiteral("user/authuserback") : QStringLiteral("user/authback");
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, path, form, true); },
        asSharee ? QStringLiteral("已退回授权") : QStringLiteral("已收回授权"), QStringLiteral("收回失败"),
        ChangeFailure::ErrorText, [this] { refreshDevices(); });
}

void AppController::moveDevice(const QString& sbid, const QString& peer)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("移机仅个人账号可用"));
        return;
    }
    const QString ids = sbid.trimmed();
    const QString user = peer.trimmed();
    if (ids.isEmpty() || user.isEmpty()) {
        showToast(QStringLiteral("请填写接收人账号"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("sbid"), ids);
    addFormField(form, QStringLiteral("sbids"), ids);
    addFormField(form, QStringLiteral("touser"), user);
    addFormField(form, QStringLiteral("user"), user);
    addFormField(form, QStringLiteral("agree"), QStringLiteral("1"));
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("client/move"), form, true); }, QStringLiteral("已移机"),
        QStringLiteral("移机失败"), ChangeFailure::ErrorText, [this] { refreshDevices(); });
}

QString AppController::authPeerOf(const QString& sbid) const
{
    // Trimmed as in the changes above, so an id with stray blanks finds the same row. The index
    // goes on unchecked, leaving an unlisted id to authPeerAt.
    return devices.authPeerAt(devices.indexOfId(sbid.trimmed()));
}

bool AppController::isSharedOf(const QString& sbid) const
{
    return devices.isSharedAt(devices.indexOfId(sbid.trimmed()));
}
