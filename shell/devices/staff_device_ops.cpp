/*
 * Runs staff actions on the selected devices: swapping a customer's devices, probing, querying the
 * network and setting the operating state. Each one turns the selection into a form and passes
 * sendFleetChange a function that posts it, a failure text and a follow-up for success. The
 * posting functions hold the local form by reference, so they must be called before the action
 * returns. The follow-ups run later and therefore capture just this and copied values.
 */
#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QSet>

namespace {

// adminSwitch compares holder names with this text and treats a match as a device without a known
// customer.
const QString kNoHolder = QStringLiteral("未命名");

// The endpoint of the first network row: ip, domain and port as far as given, else the row count.
QString networkLine(const QJsonArray& rows)
{
    // Needs at least one row; queryNetworkSelected returns before this call when the array is
    // empty.
    const QJsonObject first = rows.first().toObject();
    QString line = jsonToString(first.value(QStringLiteral("Ip")));
    if (line.isEmpty())
        line = jsonToString(first.value(QStringLiteral("ip")));
    if (line.isEmpty())
        line = jsonToString(first.value(QStringLiteral("IP")));
    const QString domain = jsonToString(first.value(QStringLiteral("Domain")));
    if (!domain.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(" · ")) + domain;
    const QJsonValue portValue = first.value(QStringLiteral("Port"));
    // A port sent as a string counts as 0 and is left out, as is a negative one.
    const qint64 port = portValue.isDouble() ? jsonNumberToInt64(portValue.toDouble()) : 0;
    if (port > 0)
        line += QStringLiteral(":%1").arg(port);
    // Ip "A", domain "B" and port 80 give "A · B:80". A port alone gives ":80", so the row count
    // appears just when all three are missing.
    if (line.isEmpty())
        line = QStringLiteral("%1 条").arg(rows.size());
    return line;
}

QString opsStateDoneText(int state)
{
    // States without their own case share the new-device text, so a state added elsewhere needs a
    // case here to be reported correctly.
    switch (state) {
    case 40:
        return QStringLiteral("已上架可售");
    case 30:
        return QStringLiteral("已转入维修");
    case 20:
        return QStringLiteral("已回收");
    default:
        return QStringLiteral("已标为新机");
    }
}

}  // namespace

void AppController::adminSwitch(bool randomSame, const QString& incomingId)
{
    if (m_role == QLatin1String("user")) {
        showToast(QStringLiteral("指定换机仅运维可用"));
        return;
    }
    // Selected idle devices have nothing to swap and are left out.
    QStringList outgoing;
    // Holders go into a set, so three devices of one customer leave a single entry, and a size of
    // 1 proves that the swap concerns one customer.
    QSet<QString> holders;
    for (const QString& id : devices.selectedIds()) {
        const int row = devices.indexOfId(id);
        // A negative row means the selected id is not in the device list; it is skipped like an
        // idle device.
        if (row < 0 || devices.leaseIdleAt(row))
            continue;
        outgoing << id;
        holders.insert(devices.holderAt(row));
    }
    if (outgoing.isEmpty()) {
        showToast(QStringLiteral("先勾选在租设备"));
        return;
    }
    // The form carries one user for all outgoing devices, so a mixed batch is refused as a whole.
    // The set cannot be empty here, because outgoing is not.
    if (holders.size() != 1 || *holders.cbegin() == kNoHolder) {
        showToast(QStringLiteral("一次只能换同一客户的在租设备"));
        return;
    }
    const QString incoming = incomingId.trimmed();
    // A named replacement is a one-for-one swap. "12a" fails to parse and "0" parses but is below
    // 1, so both are refused; a random swap ignores the incoming id and may cover several devices.
    if (!randomSame) {
        bool parsed = false;
        const qlonglong number = incoming.toLongLong(&parsed, 10);
        if (outgoing.size() != 1 || !parsed || number < 1) {
            showToast(QStringLiteral("指定换入一次只能一台，并填写空闲设备号"));
            return;
        }
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("user"), *holders.cbegin());
    addFormField(form, QStringLiteral("oids"), outgoing.join(QLatin1Char(',')));
    // The form carries either a mode, which leaves the choice of devices to the backend, or the
    // one device to bring in.
    if (randomSame)
        addFormField(form, QStringLiteral("mode"), QStringLiteral("same_cate"));
    else
        addFormField(form, QStringLiteral("cids"), incoming);
    const QString done = randomSame ? QStringLiteral("已随机换同型号 · %1 台").arg(outgoing.size())
                                    : QStringLiteral("已换到 %1").arg(incoming);
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("apiphone.multswitch.json"), form, true); }, done,
        QStringLiteral("换机失败"), ChangeFailure::Msg,
        [this] {
            // The swapped devices should not stay selected for the next action. The other actions
            // here leave the selection as it is.
            devices.clearSelection();
            refreshDevices();
        });
}

void AppController::probeRecheckSelected()
{
    const QStringList ids = devices.selectedIds();
    if (ids.isEmpty()) {
        showToast(QStringLiteral("请先勾选设备"));
        return;
    }
    if (token.isEmpty())
        return;
    if (m_role == QLatin1String("user")) {
        showToast(QStringLiteral("探测仅运维台（员工账号）"));
        return;
    }
    const QString joined = ids.join(QLatin1Char(','));
    QUrlQuery form;
    // The same comma-separated list is sent under three field names.
    addFormField(form, QStringLiteral("ids"), joined);
    addFormField(form, QStringLiteral("id"), joined);
    addFormField(form, QStringLiteral("sbids"), joined);
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("ops.device_probe.recheck.json"), form, true); },
        QStringLiteral("探测已下发 · %1 台").arg(ids.size()), QStringLiteral("探测失败"), ChangeFailure::Msg,
        [this] { refreshDevices(); });
}

void AppController::queryNetworkSelected()
{
    const QStringList ids = devices.selectedIds();
    if (ids.isEmpty()) {
        showToast(QStringLiteral("请先勾选设备"));
        return;
    }
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    if (m_role == QLatin1String("user")) {
        showToast(QStringLiteral("网络查询请用运维台（员工账号）"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("ids"), ids.join(QLatin1Char(',')));
    // Copied for the follow-up, which outlives ids. It is the number of devices asked about, not
    // the number of rows that came back.
    const qsizetype sent = ids.size();
    sendFleetChange(
        true, [&] { return postForm(m_apiBase, QStringLiteral("ops.device.network.json"), form, true); },
        QStringLiteral("网络查询失败"), ChangeFailure::Msg,
        [this, sent](const QJsonObject& reply) {
            // A missing "data" or one that is not an array also becomes an empty array and ends in
            // the no-data toast.
            const QJsonArray rows = reply.value(QStringLiteral("data")).toArray();
            if (rows.isEmpty()) {
                showToast(QStringLiteral("网络查询：无数据 · %1 台").arg(sent));
                return;
            }
            // The toast describes the first row alone, even when several devices were queried. Its
            // text depends on the reply, so no fixed success text is passed to sendFleetChange.
            showToast(QStringLiteral("网络 · %1").arg(networkLine(rows)));
            setStatusText(QStringLiteral("网络已查询"));
        });
}

void AppController::setOpsStateSelected(int state)
{
    const QStringList ids = devices.selectedIds();
    if (ids.isEmpty())
        return;
    QUrlQuery form;
    addFormField(form, QStringLiteral("sbids"), ids.join(QLatin1Char(',')));
    // The number is sent as given, without a range check; opsStateDoneText affects just the
    // message.
    addFormField(form, QStringLiteral("OpsState"), QString::number(state));
    sendFleetChange(
        false, [&] { return postForm(m_apiBase, QStringLiteral("apiphone.opsstate.json"), form, true); },
        opsStateDoneText(state), QStringLiteral("操作失败"), ChangeFailure::Msg, [this] { refreshDevices(); });
}
