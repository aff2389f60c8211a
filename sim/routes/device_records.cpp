/*
 * Turns a fleet device into the JSON record of either backend. The customer record depends on who
 * is looking, since a shared device reads differently for its holder and its receiver; the staff
 * record depends on the device alone. Both write the lease end through the same UTC formatter.
 */
#include "routes/device_records.h"

namespace kvsim {

// The text carries no zone mark: a lease ending at 08:00 in UTC+8 reads 00:00:00 of that day.
QString leaseEndText(const QDateTime& end)
{
    return end.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonObject customerRecord(const Device& device, const QString& viewer, const Fleet& fleet)
{
    // Anyone but the holder counts as a receiver, so pass only devices the viewer may see.
    const bool received = device.holder != viewer;
    QJsonObject o{
        {"sbid", device.id},
        {"MName", device.name},
        {"name", device.model},
        {"catalogue", device.room},
        {"expire_time", leaseEndText(device.leaseEnd)},
        {"isShared", received ? 1 : 0},
        {"auth",
         received                    ? device.holder
             : Fleet::onLoan(device) ? device.grantee
                                     : QString()},
        {"probe_severity", device.probe},
    };
    // The folder is the holder's own; a device shared in sits in the receiver's default folder.
    if (const Folder* f = received ? nullptr : fleet.folder(device.folderId))
        o.insert("group", QJsonObject{{"id", f->id}, {"name", f->name}});
    return o;
}

QString leaseLabel(const Device& device)
{
    // The holder is tested first, so a leased device reads as leased whatever its pool state.
    if (!device.holder.isEmpty())
        return QStringLiteral("租用中");
    return device.opsState == u"正常" ? QStringLiteral("空闲") : device.opsState;
}

QJsonObject staffRecord(const Device& device)
{
    const bool leased = !device.holder.isEmpty();
    QJsonObject o{
        {"devId", device.id.toLongLong()},
        {"m_name", device.remark.isEmpty() ? device.name : device.remark},
        {"name", device.model},
        {"cataloguename", device.room},
        {"leaseLabel", leaseLabel(device)},
        {"OpsStateLabel", device.opsState},
        {"ToUser", device.holder},
        {"opsGroupId", device.opsGroupId},
        {"probeSeverity", device.probe},
    };
    // An idle device has no expireTime key at all, rather than an empty one.
    if (leased)
        o.insert("expireTime", leaseEndText(device.leaseEnd));
    return o;
}

}  // namespace kvsim
