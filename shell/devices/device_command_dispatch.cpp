#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/device_commands.h"

#include <QNetworkReply>

#include <algorithm>

// With includeSync or m_syncOn set, the result is the union of the ticked devices, the keys of
// castProcesses and sbid: A and B ticked, B in castProcesses and sbid C give A, B and C once each,
// in no fixed order. Otherwise a given sbid stands alone, and an empty one means the ticked
// devices.
QStringList AppController::targetIds(const QString& sbid, bool includeSync) const
{
    if (includeSync || m_syncOn) {
        QSet<QString> targets;
        for (const QString& id : devices.selectedIds())
            if (!id.isEmpty())
                targets.insert(id);
        for (auto it = castProcesses.cbegin(); it != castProcesses.cend(); ++it)
            targets.insert(it.key());
        if (!sbid.isEmpty())
            targets.insert(sbid);
        return QStringList(targets.cbegin(), targets.cend());
    }
    if (sbid.isEmpty())
        return devices.selectedIds();
    return {sbid};
}

int AppController::ctrlTargetCount() const
{
    return int(targetIds(QString(), false).size());
}

void AppController::runCtrl(const QString& action, const QStringList& ids, const QString& text, const QString& arg)
{
    if (ids.isEmpty()) {
        showToast(QStringLiteral("请先勾选设备"));
        return;
    }
    if (ids.size() > 100) {
        showToast(QStringLiteral("一次最多群控 100 台"));
        return;
    }
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    QString refusal;
    const auto command = resolveDeviceCommand(action, text, arg, &refusal);
    if (!command) {
        showToast(refusal);
        return;
    }
    QUrlQuery form = deviceTargetFields(ids, m_role);
    for (const auto& [key, value] : command->extraFields)
        addFormField(form, key, value);
    setBusy(true);
    QNetworkReply* reply = postForm(m_apiBase, deviceCommandPath(command->endpoint, m_role), form, true);
    const QString label = command->label;
    const qsizetype targets = ids.size();
    onSessionReply(reply, [this, reply, label, targets] {
        setBusy(false);
        const ApiResult result = judgeReply(reply, label + QStringLiteral("失败"));
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        showToast(label + QStringLiteral("已受理 · %1 台").arg(targets));
        setStatusText(label + QStringLiteral("已下发"));
    });
}

void AppController::runCtrlSelected(const QString& action, const QString& sbid)
{
    runCtrl(action, targetIds(sbid, false), QString(), QString());
}

void AppController::homeDevice(const QString& sbid)
{
    runCtrl(QStringLiteral("home"), targetIds(sbid, false), {}, {});
}

void AppController::homeSelected()
{
    const QStringList selected = devices.selectedIds();
    if (selected.isEmpty()) {
        setStatusText(QStringLiteral("请先勾选设备"));
        return;
    }
    for (const QString& id : selected)
        runCtrl(QStringLiteral("home"), targetIds(id, false), {}, {});
    setStatusText(QStringLiteral("已对 %1 台发 Home").arg(selected.size()));
}

void AppController::runAppSelected(const QString& bundle)
{
    runCtrl(QStringLiteral("run_app"), targetIds(QString(), false), QString(), bundle);
}

void AppController::uninstallAppSelected(const QString& bundle)
{
    runCtrl(QStringLiteral("uninstall_app"), targetIds(QString(), false), QString(), bundle);
}

void AppController::clearSelection()
{
    devices.clearSelection();
}

void AppController::selectAllDevices()
{
    devices.selectAll();
    setStatusText(QStringLiteral("已全选 %1 台").arg(devices.selectedCount()));
}

void AppController::toggleSelect(const QString& sbid)
{
    // An id that is not in the list is ignored.
    if (devices.indexOfId(sbid) < 0)
        return;
    devices.setSelected(sbid, !devices.isSelected(sbid));
}

// False when nothing is ticked, since any_of over an empty list is false.
bool AppController::hasOwnedSelection() const
{
    const QList<int> picked = devices.selectedRows();
    return std::any_of(picked.cbegin(), picked.cend(), [this](int row) { return !devices.isSharedAt(row); });
}

// With A, B and C ticked and B shared, this gives "A,C"; it is empty exactly when no owned device
// is ticked.
QString AppController::ownedSelectedIds() const
{
    QStringList owned;
    for (int row : devices.selectedRows())
        if (!devices.isSharedAt(row))
            owned << devices.idAt(row);
    return owned.join(QLatin1Char(','));
}
