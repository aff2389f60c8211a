/*
 * Builds a reproducible pool of devices, customers, folders and work groups from a seed, then
 * changes and queries it. Devices live in one vector, and an id-to-index hash leads lookups to
 * them; new devices go on the end and none is removed singly, so an index stays good until the
 * next seed(). Calls that change who may see a device must drop the cached views, which view()
 * rebuilds when asked. Run seed() before adding work groups, because a new group takes its number
 * from the last one.
 */
#include "state/fleet.h"

#include <QTimeZone>

#include <algorithm>
#include <random>

namespace kvsim {

namespace {

// std::mt19937_64 is specified bit for bit, unlike the standard distributions, so picks take a plain
// modulus: the fleet of a seed is the same with every compiler.
class Picker {
public:
    explicit Picker(quint64 seed)
        : m_engine(seed)
    {
    }
    // Each draw advances the engine, so adding, dropping or reordering draws changes everything
    // seeded after that point. n must not be 0; callers draw only from lists known to hold
    // something.
    quint64 below(quint64 n) { return m_engine() % n; }
    bool percent(int p) { return below(100) < quint64(p); }
    template <typename T, size_t N>
    const T& of(const T (&items)[N])
    {
        return items[below(N)];
    }

private:
    std::mt19937_64 m_engine;
};

const char16_t* const kRooms[] = {u"A1机房", u"A2机房", u"B1机房", u"C3机房"};
const char16_t* const kModels[] = {u"iPhone 11", u"iPhone 12", u"iPhone 13", u"iPhone 14 Pro", u"iPad 9"};
const char16_t* const kFolderNames[] = {u"工作室", u"测试组", u"游戏", u"直播", u"备用"};
const char16_t* const kNamePrefixes[] = {u"主号", u"小号", u"直播机", u"客服机", u"测试机"};

// Weighted labels: each entry holds its share in percent; the shares add up to 100.
struct Share {
    const char16_t* label;
    int percent;
};
const Share kOpsStates[] = {{u"正常", 70}, {u"新机", 10}, {u"回收", 7}, {u"维修中", 8}, {u"待售", 5}};
const Share kProbes[] = {{u"", 40}, {u"正常", 40}, {u"轻微", 8}, {u"严重", 5}, {u"掉线", 5}, {u"重大", 2}};

template <size_t N>
QString weighted(Picker& pick, const Share (&shares)[N])
{
    // The roll is 0 to 99, and each entry passed takes its share off it. With kOpsStates a roll of
    // 83 becomes 13, then 3, which is below 7 and picks 回收.
    int roll = int(pick.below(100));
    for (const Share& s : shares) {
        if (roll < s.percent)
            return QString::fromUtf16(s.label);
        roll -= s.percent;
    }
    // Reached only if the shares add up to less than 100.
    return QString::fromUtf16(shares[N - 1].label);
}

// Made-up customers hold most of a large pool; their names never clash with configured accounts.
QStringList madeUpCustomers(int count, const QStringList& configured)
{
    QStringList names;
    // A configured name is skipped, not counted: with kv10001 configured and count 3 the result is
    // kv10002, kv10003 and kv10004.
    for (int n = 10001; names.size() < count; ++n) {
        const QString name = QStringLiteral("kv%1").arg(n);
        if (!configured.contains(name))
            names.append(name);
    }
    return names;
}

}  // namespace

void Fleet::seed(const FleetParams& params)
{
    Picker pick(params.seed);
    m_devices.clear();
    m_folders.clear();
    // Folder ids start again at 1, since 0 on a device stands for the default folder.
    m_lastFolderId = 0;
    m_workGroups.clear();
    m_indexById.clear();
    m_views.clear();
    // Group 1 is the only one of kind 0; ids 2 to 4 become 批次 1 to 批次 3.
    m_workGroups.push_back(WorkGroup{1, QStringLiteral("待检收件箱"), 0});
    for (int id = 2; id <= kWorkGroups; ++id)
        m_workGroups.push_back(WorkGroup{id, QStringLiteral("批次 %1").arg(id - 1), 1});

    const int count = qBound(0, params.devices, kMaxDevices);
    // One made-up customer for every 40 devices, but at least 3, so that the draws from madeUp
    // below always have something to pick: 24 devices give 3, 100000 give 2500.
    const QStringList madeUp = madeUpCustomers(qMax(3, count / 40), params.customers);
    const QStringList everyone = params.customers + madeUp;

    // Each configured customer has two or three folders, a made-up one up to three.
    QHash<QString, std::vector<int>> foldersOf;
    for (const QString& owner : everyone) {
        const bool configured = params.customers.contains(owner);
        const int n = configured ? 2 + int(pick.below(2)) : int(pick.below(4));
        for (int k = 0; k < n; ++k)
            foldersOf[owner].push_back(addFolder(owner, QString::fromUtf16(pick.of(kFolderNames))).id);
    }

    // Ids are distinct for up to 9,000,000 devices: the step 7919 is prime to the 9,000,000 residues.
    const quint64 idOffset = pick.below(9000000);
    const QDateTime midnight(params.today, QTime(0, 0), QTimeZone::utc());
    m_devices.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Device d;
        // The remainder keeps ids between 1000000 and 9999999, below the first id newDevice()
        // hands out. With offset 8999000, device 1 gets 9006919 % 9000000 = 6919, so id 1006919.
        d.id = QString::number(1000000 + (idOffset + quint64(i) * 7919) % 9000000);
        d.model = pick.percent(5) ? QString() : QString::fromUtf16(pick.of(kModels));
        d.room = QString::fromUtf16(pick.of(kRooms));

        // One roll decides the holder. With configured customers, 0 to 49 goes to one of them, 50
        // to 74 to a made-up one, and the rest stay idle; without them, 0 to 69 goes to a made-up
        // one.
        const int roll = int(pick.below(100));
        if (!params.customers.isEmpty() && roll < 50)
            d.holder = params.customers.at(int(pick.below(quint64(params.customers.size()))));
        else if (roll < (params.customers.isEmpty() ? 70 : 75))
            d.holder = madeUp.at(int(pick.below(quint64(madeUp.size()))));

        if (!d.holder.isEmpty()) {
            // The day offset runs from -10 to 119 and a random time of day is added, so some
            // leases have already run out by today.
            const qint64 seconds = (qint64(pick.below(130)) - 10) * 86400 + qint64(pick.below(86400));
            d.leaseEnd = midnight.addSecs(seconds);
            // value() returns a copy, which this reference keeps alive; it is empty for a made-up
            // customer that drew no folders, and the device then stays in the default folder.
            const std::vector<int>& own = foldersOf.value(d.holder);
            if (!own.empty() && pick.percent(60))
                d.folderId = own[pick.below(own.size())];
            if (pick.percent(40))
                d.name = QStringLiteral("%1-%2").arg(QString::fromUtf16(pick.of(kNamePrefixes))).arg(i + 1);
            // Shares go between configured customers half the time, so that both ends can log in.
            if (pick.percent(10)) {
                const QStringList& pool = !params.customers.isEmpty() && pick.percent(50) ? params.customers : madeUp;
                const QString peer = pool.at(int(pick.below(quint64(pool.size()))));
                // A draw that hits the holder itself leaves the device unshared. Seeded shares get
                // no loanEnd, so onLoan() counts them until they are taken back.
                if (peer != d.holder)
                    d.grantee = peer;
            }
        }
        // Gives 0 to 4, where 0 means no work group.
        d.opsGroupId = int(pick.below(kWorkGroups + 1));
        d.opsState = weighted(pick, kOpsStates);
        d.probe = weighted(pick, kProbes);
        m_indexById.insert(d.id, i);
        m_devices.push_back(std::move(d));
    }
}

// Appends an idle device and drops the views. The returned reference, like any other into
// m_devices, is good only until the vector grows again. Model and room follow the counter after
// its increment: id 10000000 leaves it at 10000001, which picks entry 1 of both tables.
Device& Fleet::newDevice()
{
    static const char16_t* const models[] = {u"iPhone 13", u"iPhone 14 Pro"};
    Device d;
    d.id = QString::number(m_nextNewId++);
    d.model = QString::fromUtf16(models[m_nextNewId % 2]);
    d.room = QString::fromUtf16(kRooms[m_nextNewId % 4]);
    d.opsState = QStringLiteral("新机");
    // Must come before push_back, while the size still equals the index the device will get.
    m_indexById.insert(d.id, int(m_devices.size()));
    m_devices.push_back(std::move(d));
    m_views.clear();
    return m_devices.back();
}

QString Fleet::addLeased(const QString& holder, const QDateTime& leaseEnd)
{
    // The views were dropped before the holder is set, which is enough because none can be built
    // in between.
    Device& d = newDevice();
    d.holder = holder;
    d.leaseEnd = leaseEnd;
    return d.id;
}

void Fleet::extendLease(const QString& id, int days, const QDateTime& now)
{
    const auto it = m_indexById.constFind(id);
    if (it == m_indexById.constEnd())
        return;
    Device& d = m_devices[size_t(it.value())];
    // A lease with 5 days left extended by 30 ends in 35 days; one that ran out 3 days ago ends 30
    // days from now. The views stay, as visibility does not depend on the lease end.
    d.leaseEnd = qMax(d.leaseEnd, now).addDays(days);
}

QString Fleet::replace(const QString& id)
{
    const auto it = m_indexById.constFind(id);
    if (it == m_indexById.constEnd())
        return {};
    // Keep the index, not a reference: newDevice() may reallocate the vector and leave a reference
    // to the old device dangling.
    const int index = it.value();
    Device& fresh = newDevice();
    handOver(m_devices[size_t(index)], fresh);
    return fresh.id;
}

bool Fleet::swapLease(const QString& from, const QString& to)
{
    const auto outgoing = m_indexById.constFind(from);
    const auto incoming = m_indexById.constFind(to);
    if (outgoing == m_indexById.constEnd() || incoming == m_indexById.constEnd())
        return false;
    handOver(m_devices[size_t(outgoing.value())], m_devices[size_t(incoming.value())]);
    m_views.clear();
    return true;
}

// Only what belongs to the customer moves; model, room, work group and probe stay with each
// device. The share is ended, not passed on. Callers drop the views.
void Fleet::handOver(Device& from, Device& to)
{
    to.holder = from.holder;
    to.leaseEnd = from.leaseEnd;
    to.folderId = from.folderId;
    to.name = from.name;
    from.holder.clear();
    from.leaseEnd = QDateTime();
    from.folderId = 0;
    from.name.clear();
    from.grantee.clear();
    from.opsState = QStringLiteral("回收");
}

const Device* Fleet::find(const QString& id) const
{
    const auto it = m_indexById.constFind(id);
    return it == m_indexById.constEnd() ? nullptr : &m_devices[size_t(it.value())];
}

const Folder* Fleet::folder(int id) const
{
    const auto it = m_folders.find(id);
    return it == m_folders.end() ? nullptr : &it->second;
}

std::vector<Folder> Fleet::foldersOf(const QString& owner) const
{
    std::vector<Folder> own;
    for (const auto& [id, folder] : m_folders) {
        if (folder.owner == owner)
            own.push_back(folder);
    }
    return own;
}

const Folder& Fleet::addFolder(const QString& owner, const QString& name)
{
    // Ids are not reused after a removal, so an old id cannot come to mean another folder.
    const int id = ++m_lastFolderId;
    return m_folders.emplace(id, Folder{id, owner, name}).first->second;
}

bool Fleet::renameFolder(int id, const QString& owner, const QString& name)
{
    const auto it = m_folders.find(id);
    if (it == m_folders.end() || it->second.owner != owner)
        return false;
    it->second.name = name;
    return true;
}

bool Fleet::removeFolder(int id, const QString& owner)
{
    const auto it = m_folders.find(id);
    if (it == m_folders.end() || it->second.owner != owner)
        return false;
    m_folders.erase(it);
    // Without this the holder's devices would keep pointing to a folder that no longer exists.
    for (Device& d : m_devices) {
        if (d.holder == owner && d.folderId == id)
            d.folderId = 0;
    }
    return true;
}

const WorkGroup* Fleet::workGroup(int id) const
{
    for (const WorkGroup& g : m_workGroups) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

const WorkGroup& Fleet::addWorkGroup(const QString& name)
{
    // The number follows the last group, so the first one added after seeding is 5. Growing the
    // vector invalidates pointers got from workGroup().
    m_workGroups.push_back(WorkGroup{m_workGroups.back().id + 1, name, 1});
    return m_workGroups.back();
}

int Fleet::devicesInWorkGroup(int id) const
{
    return int(std::count_if(m_devices.begin(), m_devices.end(), [id](const Device& d) { return d.opsGroupId == id; }));
}

bool Fleet::onLoan(const Device& device)
{
    return !device.grantee.isEmpty() && (!device.loanEnd.isValid() || device.loanEnd > QDateTime::currentDateTimeUtc());
}

bool Fleet::visible(const Device& device, Role role, const QString& account)
{
    return role == Role::Staff || device.holder == account || (device.grantee == account && onLoan(device));
}

// The first call after a drop also finds when the views go stale: the earliest end among running
// loans, or no limit if none has an end. The returned list stays valid until the views are
// dropped, since adding other keys does not move map values.
const std::vector<int>& Fleet::view(Role role, const QString& account) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // At the exact end of a loan this drops the views and onLoan() already says no, so the two
    // agree on the boundary.
    if (m_viewsValidUntil.isValid() && now >= m_viewsValidUntil)
        m_views.clear();
    if (m_views.empty()) {
        m_viewsValidUntil = QDateTime();
        for (const Device& d : m_devices) {
            if (onLoan(d) && d.loanEnd.isValid() && (!m_viewsValidUntil.isValid() || d.loanEnd < m_viewsValidUntil))
                m_viewsValidUntil = d.loanEnd;
        }
    }
    const QString key = roleName(role) + u'/' + account;
    auto it = m_views.find(key);
    if (it == m_views.end()) {
        std::vector<int> indices;
        for (size_t i = 0; i < m_devices.size(); ++i) {
            if (visible(m_devices[i], role, account))
                indices.push_back(int(i));
        }
        it = m_views.emplace(key, std::move(indices)).first;
    }
    return it->second;
}

}  // namespace kvsim
