#pragma once
// The seeded fleet: every device of the pool with its lease, holder, folder, share, work group and
// health, the customers' folders and the staff pool's work groups. The same seed and size give the
// same fleet; the routes change it as the service would.

#include "state/accounts.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <unordered_map>
#include <vector>

namespace kvsim {

struct Folder {
    int id = 0;
    QString owner;
    QString name;
};

// A basket of the staff pool; the first group of kind 0 is the inbox.
struct WorkGroup {
    int id = 0;
    QString name;
    int kind = 1;
};

struct Device {
    QString id;  // digits only, as the service's sbid
    QString model;  // may be empty
    QString name;  // the holder's own name for it; empty when never named
    QString room;
    QString holder;  // customer account it is leased to; empty when idle
    QDateTime leaseEnd;  // valid while leased
    int folderId = 0;  // the holder's folder; 0 is the default folder
    QString grantee;  // account the holder lends it to; empty when not lent
    QDateTime loanEnd;  // when the loan to grantee ends; none: until it is taken back
    QString remark;  // the staff's remark; empty when never given
    int opsGroupId = 0;  // staff work group; 0 when none
    QString opsState;  // 正常, 新机, 回收, 维修中 or 待售
    QString probe;  // health-probe severity; empty when never probed
};

struct FleetParams {
    int devices = 24;
    quint64 seed = 1;
    QStringList customers;  // configured customer accounts; more holders are made up around them
    QDate today;  // lease ends are spread around this day (UTC)
};

class Fleet {
public:
    static constexpr int kMaxDevices = 100000;

    void seed(const FleetParams& params);

    const std::vector<Device>& devices() const { return m_devices; }
    const Device* find(const QString& id) const;
    const Folder* folder(int id) const;

    // The account's folders in the order they were made.
    std::vector<Folder> foldersOf(const QString& owner) const;
    const Folder& addFolder(const QString& owner, const QString& name);
    // False when the folder is not the owner's.
    bool renameFolder(int id, const QString& owner, const QString& name);
    // Its devices go back to the default folder.
    bool removeFolder(int id, const QString& owner);

    const std::vector<WorkGroup>& workGroups() const { return m_workGroups; }
    const WorkGroup* workGroup(int id) const;
    const WorkGroup& addWorkGroup(const QString& name);
    int devicesInWorkGroup(int id) const;

    // Calls change on the device and drops the cached views; false when there is no such device.
    template <typename Change>
    bool update(const QString& id, Change change)
    {
        const auto it = m_indexById.constFind(id);
        if (it == m_indexById.constEnd())
            return false;
        change(m_devices[size_t(it.value())]);
        m_views.clear();
        return true;
    }

    // A loan counts until its end, if it has one.
    static bool onLoan(const Device& device);
    // Staff see the whole pool; a customer sees the devices leased to it and those lent to it.
    static bool visible(const Device& device, Role role, const QString& account);
    // Indices into devices() of what the account sees, in fleet order; built once per account and again
    // after a change or once a loan has ended.
    const std::vector<int>& view(Role role, const QString& account) const;

    // Leases bought, renewed and swapped. A new device takes an id no seeded device has.
    QString addLeased(const QString& holder, const QDateTime& leaseEnd);
    // Moves the lease end by days, counted from now when the lease has already run out.
    void extendLease(const QString& id, int days, const QDateTime& now);
    // The device goes back to the idle pool; a new one takes its holder, lease, folder and name.
    QString replace(const QString& id);
    // The lease of from passes to the device to, and from goes back to the idle pool; false when either
    // is no device.
    bool swapLease(const QString& from, const QString& to);

private:
    Device& newDevice();
    // to takes from's holder, lease, folder and name; from is left idle and recycled.
    void handOver(Device& from, Device& to);

    static constexpr int kWorkGroups = 4;

    std::vector<Device> m_devices;
    std::map<int, Folder> m_folders;
    int m_lastFolderId = 0;
    std::vector<WorkGroup> m_workGroups;
    QHash<QString, int> m_indexById;
    quint64 m_nextNewId = 10000000;  // above the seeded ids, which have seven digits
    mutable std::unordered_map<QString, std::vector<int>> m_views;  // key: role name + "/" + account
    mutable QDateTime m_viewsValidUntil;  // the first loan end after the views were built
};

}  // namespace kvsim
