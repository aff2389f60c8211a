#pragma once
// The seeded fleet: every device of the pool with its lease, holder, folder, share, work group and
// health, and the customers' folders. The same seed and size give the same fleet.

#include "state/accounts.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

namespace kvsim {

struct Folder {
    int id = 0;
    QString owner;
    QString name;
};

struct Device {
    QString id;         // digits only, as the service's sbid
    QString model;      // may be empty
    QString name;       // the holder's own name for it; empty when never named
    QString room;
    QString holder;     // customer account it is leased to; empty when idle
    QDateTime leaseEnd; // valid while leased
    int folderId = 0;   // the holder's folder; 0 is the default folder
    QString grantee;    // account the holder shares it with; empty when not shared
    int opsGroupId = 0; // staff work group; 0 when none
    QString opsState;   // 正常, 新机, 回收, 维修中 or 待售
    QString probe;      // health-probe severity; empty when never probed
};

struct FleetParams {
    int devices = 24;
    quint64 seed = 1;
    QStringList customers; // configured customer accounts; more holders are made up around them
    QDate today;           // lease ends are spread around this day (UTC)
};

class Fleet {
public:
    static constexpr int kMaxDevices = 100000;

    void seed(const FleetParams &params);

    const std::vector<Device> &devices() const { return m_devices; }
    const Device *find(const QString &id) const;
    const Folder *folder(int id) const;

    // Staff see the whole pool; a customer sees the devices leased to it and those shared with it.
    static bool visible(const Device &device, Role role, const QString &account);
    // Indices into devices() of what the account sees, in fleet order; built once per account.
    const std::vector<int> &view(Role role, const QString &account) const;

    // Leases bought, renewed and swapped. A new device takes an id no seeded device has.
    QString addLeased(const QString &holder, const QDateTime &leaseEnd);
    // Moves the lease end by days, counted from now when the lease has already run out.
    void extendLease(const QString &id, int days, const QDateTime &now);
    // The device goes back to the idle pool; a new one takes its holder, lease, folder and name.
    QString replace(const QString &id);

private:
    Device &newDevice();

    static constexpr int kWorkGroups = 4;

    std::vector<Device> m_devices;
    std::vector<Folder> m_folders; // folder id n sits at n - 1
    QHash<QString, int> m_indexById;
    quint64 m_nextNewId = 10000000; // above the seeded ids, which have seven digits
    mutable std::unordered_map<QString, std::vector<int>> m_views; // key: role name + "/" + account
};

} // namespace kvsim
