#include "devices/device_list_model.h"

#include "devices/device_sort.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace {

const QString defaultFolderName = QStringLiteral("常用（未分组）");
const QString unnamed = QStringLiteral("未命名");
const QString noRoom = QStringLiteral("未分组");

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QSet<QString> idSet(const QStringList& ids)
{
    QSet<QString> set;
    set.reserve(ids.size());
    for (const QString& id : ids)
        if (!id.isEmpty())
            set.insert(id);
    return set;
}

}  // namespace

DeviceListModel::DeviceListModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_wall(new DeviceWallModel(this))
{
}

int DeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validRow(index.row()))
        return {};
    const DeviceRow& r = rows[index.row()];
    switch (role) {
    case IdRole:
        return r.deviceId;
    case NameRole:
        return r.name.isEmpty() ? r.deviceId : r.name;
    case RoomRole:
        return orDash(r.room);
    case StatusRole:
        return orDash(r.status);
    case SelectedRole:
        return r.selected;
    case OnWallRole:
        return r.onWall;
    case CastOpenRole:
        return r.castOpen;
    case MetaRole:
        return QStringLiteral("%1 · %2").arg(orDash(r.room), orDash(r.status));
    case ProbeSeverityRole:
        return r.probeSeverity;
    case AuthPeerRole:
        return r.authPeer;
    case IsSharedRole:
        return r.isShared;
    case FolderIdRole:
        return r.folderId;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {IdRole, "deviceId"},       {NameRole, "name"},         {RoomRole, "room"},
        {StatusRole, "status"},     {SelectedRole, "selected"}, {OnWallRole, "onWall"},
        {CastOpenRole, "castOpen"}, {MetaRole, "meta"},         {ProbeSeverityRole, "probeSeverity"},
        {AuthPeerRole, "authPeer"}, {IsSharedRole, "isShared"}, {FolderIdRole, "folderId"},
    };
    return names;
}

QString DeviceListModel::sortLabel() const
{
    return m_sortKey.startsWith(QLatin1String("remain")) ? QStringLiteral("到期") : QStringLiteral("名称");
}

void DeviceListModel::sortRows()
{
    sortDeviceRows(rows, m_sortKey, &m_sortKeys);
}

void DeviceListModel::reindex(bool sameIds)
{
    m_wallTally.reset();
    if (!sameIds) {
        firstRowOfId.clear();
        firstRowOfId.reserve(rows.size());
    }
    m_selectedCount = 0;
    m_onWallCount = 0;
    m_onWallSelectedCount = 0;
    m_selectedRows.clear();
    // From the last row up, so that an id repeated keeps its first row, with one lookup per row; the
    // same ids in a new order only move (no entry made or freed).
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        firstRowOfId[rows[r].deviceId] = r;
    for (int r = 0; r < rows.size(); ++r) {
        m_selectedCount += rows[r].selected;
        m_onWallCount += rows[r].onWall;
        m_onWallSelectedCount += rows[r].onWall && rows[r].selected;
        if (rows[r].selected)
            m_selectedRows.insert(m_selectedRows.end(), r);
    }
}

void DeviceListModel::setDevices(QList<DeviceRow> devices)
{
    // When no row carries a flag, none is carried over, and the lookups by id are skipped.
    const bool anyFlag = m_selectedCount > 0 || m_onWallCount > 0
        || std::any_of(rows.cbegin(), rows.cend(), [](const DeviceRow& r) { return r.castOpen; });
    for (DeviceRow& row : devices) {
        const int old = anyFlag ? firstRowOfId.value(row.deviceId, -1) : -1;
        row.selected = old >= 0 && rows[old].selected;
        row.onWall = old >= 0 && rows[old].onWall;
        row.castOpen = old >= 0 && rows[old].castOpen;
    }
    beginResetModel();
    rows = std::move(devices);
    m_sortKeys.clear();
    sortRows();
    reindex();
    endResetModel();
    emit countChanged();
    emit selectionChanged();
    emit onWallChanged();
}

void DeviceListModel::clear()
{
    beginResetModel();
    rows.clear();
    m_sortKeys.clear();
    reindex();
    endResetModel();
    emit countChanged();
    emit selectionChanged();
    emit onWallChanged();
}

void DeviceListModel::setSortKey(const QString& key)
{
    static const QStringList kept = {QStringLiteral("nameDesc"), QStringLiteral("remain"),
                                     QStringLiteral("remainDesc")};
    const QString normalised = kept.contains(key) ? key : QStringLiteral("name");
    if (normalised == m_sortKey)
        return;
    m_sortKey = normalised;
    if (!rows.isEmpty()) {
        beginResetModel();
        sortRows();
        reindex(true);
        endResetModel();
        emit countChanged();
    }
    emit sortChanged();
}

int DeviceListModel::indexOfId(const QString& id) const
{
    return firstRowOfId.value(id, -1);
}

bool DeviceListModel::isSelected(const QString& id) const
{
    const int r = indexOfId(id);
    return r >= 0 && rows[r].selected;
}

QVariantMap DeviceListModel::rowAsMap(int row) const
{
    if (!validRow(row))
        return {};
    const DeviceRow& r = rows[row];
    return {
        {QStringLiteral("deviceId"), r.deviceId},
        {QStringLiteral("name"), r.name.isEmpty() ? r.deviceId : r.name},
        {QStringLiteral("room"), r.room},
        {QStringLiteral("status"), r.status},
        {QStringLiteral("probeSeverity"), r.probeSeverity},
        {QStringLiteral("authPeer"), r.authPeer},
        {QStringLiteral("isShared"), r.isShared},
        {QStringLiteral("folderId"), r.folderId},
        {QStringLiteral("onWall"), r.onWall},
        {QStringLiteral("selected"), r.selected},
    };
}

DeviceRow DeviceListModel::rowAt(int row) const
{
    return validRow(row) ? rows[row] : DeviceRow();
}

// --- flag changes -------------------------------------------------------------------------------

void DeviceListModel::Changes::touch(int row)
{
    if (first < 0 || row < first)
        first = row;
    if (row > last)
        last = row;
}

void DeviceListModel::setSelectedRow(int row, bool on, Changes& changes)
{
    DeviceRow& r = rows[row];
    if (r.selected == on)
        return;
    r.selected = on;
    const int step = on ? 1 : -1;
    m_selectedCount += step;
    if (r.onWall)
        m_onWallSelectedCount += step;
    if (m_wall->isShown(row))
        m_wall->selectedShown += step;
    if (on)
        m_selectedRows.insert(row);
    else
        m_selectedRows.erase(row);
    changes.touch(row);
    changes.selection = true;
}

void DeviceListModel::setOnWallRow(int row, bool on, Changes& changes)
{
    DeviceRow& r = rows[row];
    if (r.onWall == on)
        return;
    r.onWall = on;
    m_wallTally.onWallChanged(row, on);
    m_onWallCount += on ? 1 : -1;
    if (r.selected)
        m_onWallSelectedCount += on ? 1 : -1;
    changes.touch(row);
    changes.wall = true;
    // The selection never holds a device taken off the wall, so batch commands cannot reach it unseen.
    if (!on)
        setSelectedRow(row, false, changes);
}

void DeviceListModel::reportSelection(const Changes& changes)
{
    if (changes.first < 0)
        return;
    emit dataChanged(index(changes.first), index(changes.last), {SelectedRole});
    emit selectionChanged();
}

void DeviceListModel::reportWall(const Changes& changes)
{
    if (changes.first < 0)
        return;
    emit dataChanged(index(changes.first), index(changes.last), {OnWallRole, SelectedRole});
    if (changes.wall)
        emit onWallChanged();
    if (changes.selection)
        emit selectionChanged();
}

template <typename Wanted>
void DeviceListModel::updateSelection(Wanted wanted)
{
    Changes changes;
    for (int r = 0; r < rows.size(); ++r)
        if (const std::optional<bool> on = wanted(r))
            setSelectedRow(r, *on, changes);
    reportSelection(changes);
}

void DeviceListModel::setSelected(const QString& id, bool on)
{
    const int r = indexOfId(id);
    if (r < 0)
        return;
    Changes changes;
    setSelectedRow(r, on, changes);
    reportSelection(changes);
}

void DeviceListModel::selectIds(const QStringList& ids, bool additive)
{
    const QSet<QString> wanted = idSet(ids);
    updateSelection([&](int r) -> std::optional<bool> {
        const QString& id = rows[r].deviceId;
        if (wanted.contains(id) && firstRowOfId.value(id) == r)
            return true;
        if (additive)
            return std::nullopt;
        return false;
    });
}

void DeviceListModel::setCastOpen(const QString& id, bool on)
{
    const int r = indexOfId(id);
    if (r < 0 || rows[r].castOpen == on)
        return;
    rows[r].castOpen = on;
    emit dataChanged(index(r), index(r), {CastOpenRole});
}

void DeviceListModel::clearSelection()
{
    updateSelection([](int) { return std::optional<bool>(false); });
}

void DeviceListModel::selectAll()
{
    updateSelection([](int) { return std::optional<bool>(true); });
}

void DeviceListModel::toggleGroupIds(const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    const bool target = !allSelected(ids);
    Changes changes;
    for (const QString& id : ids) {
        const int r = indexOfId(id);
        if (r >= 0)
            setSelectedRow(r, target, changes);
    }
    reportSelection(changes);
}

void DeviceListModel::selectWall(bool on)
{
    updateSelection([&](int r) { return m_wall->isShown(r) ? std::optional<bool>(on) : std::nullopt; });
}

void DeviceListModel::invertWall()
{
    updateSelection([&](int r) { return m_wall->isShown(r) ? std::optional<bool>(!rows[r].selected) : std::nullopt; });
}

void DeviceListModel::selectOnWallDevices(bool on)
{
    updateSelection([&](int r) { return rows[r].onWall ? std::optional<bool>(on) : std::nullopt; });
}

void DeviceListModel::invertOnWallDevices()
{
    updateSelection([&](int r) { return rows[r].onWall ? std::optional<bool>(!rows[r].selected) : std::nullopt; });
}

void DeviceListModel::setOnWall(const QString& id, bool on)
{
    const int r = indexOfId(id);
    if (r < 0 || rows[r].onWall == on)
        return;
    Changes changes;
    setOnWallRow(r, on, changes);
    if (changes.selection) {
        emit dataChanged(index(r), index(r), {OnWallRole, SelectedRole});
        emit selectionChanged();
    } else {
        emit dataChanged(index(r), index(r), {OnWallRole});
    }
    emit onWallChanged();
}

void DeviceListModel::toggleOnWall(const QString& id)
{
    setOnWall(id, !isOnWall(id));
}

void DeviceListModel::selectAllOnWall(bool on)
{
    Changes changes;
    for (int r = 0; r < rows.size(); ++r)
        setOnWallRow(r, on, changes);
    reportWall(changes);
}

void DeviceListModel::invertOnWall()
{
    if (rows.isEmpty())
        return;
    Changes changes;
    for (int r = 0; r < rows.size(); ++r)
        setOnWallRow(r, !rows[r].onWall, changes);
    emit dataChanged(index(0), index(rows.size() - 1), {OnWallRole, SelectedRole});
    emit onWallChanged();
    if (changes.selection)
        emit selectionChanged();
}

void DeviceListModel::toggleGroupOnWall(const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    const bool target = !allOnWall(ids);
    Changes changes;
    for (const QString& id : ids) {
        const int r = indexOfId(id);
        if (r >= 0)
            setOnWallRow(r, target, changes);
    }
    reportWall(changes);
}

// --- queries ------------------------------------------------------------------------------------

QString DeviceListModel::idAt(int row) const
{
    return validRow(row) ? rows[row].deviceId : QString();
}

QString DeviceListModel::nameAt(int row) const
{
    return validRow(row) ? rows[row].name : QString();
}

QStringList DeviceListModel::selectedIds() const
{
    QStringList ids;
    ids.reserve(m_selectedCount);
    for (int r : m_selectedRows)
        ids.append(rows[r].deviceId);
    return ids;
}

QStringList DeviceListModel::onWallIds() const
{
    QStringList ids;
    ids.reserve(m_onWallCount);
    for (const DeviceRow& r : rows)
        if (r.onWall)
            ids.append(r.deviceId);
    return ids;
}

bool DeviceListModel::allSelected(const QStringList& ids) const
{
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids)
        if (!isSelected(id))
            return false;
    return true;
}

bool DeviceListModel::isOnWall(const QString& id) const
{
    const int r = indexOfId(id);
    return r >= 0 && rows[r].onWall;
}

bool DeviceListModel::allOnWall(const QStringList& ids) const
{
    if (ids.isEmpty())
        return false;
    for (const QString& id : ids)
        if (!isOnWall(id))
            return false;
    return true;
}

bool DeviceListModel::anyOnWall(const QStringList& ids) const
{
    for (const QString& id : ids)
        if (isOnWall(id))
            return true;
    return false;
}

bool DeviceListModel::wallAllSelected() const
{
    return !m_wall->rowMap.isEmpty() && m_wall->selectedShown == m_wall->rowMap.size();
}

bool DeviceListModel::wallAnySelected() const
{
    return m_wall->selectedShown > 0;
}

bool DeviceListModel::onWallAllSelected() const
{
    return m_onWallCount > 0 && m_onWallSelectedCount == m_onWallCount;
}

bool DeviceListModel::selectedAllIdle() const
{
    return !m_selectedRows.empty()
        && std::all_of(m_selectedRows.cbegin(), m_selectedRows.cend(), [this](int r) { return rows[r].leaseIdle; });
}

bool DeviceListModel::onWallAt(int row) const
{
    return validRow(row) && rows[row].onWall;
}

int DeviceListModel::folderIdAt(int row) const
{
    return validRow(row) ? rows[row].folderId : 0;
}

QString DeviceListModel::holderAt(int row) const
{
    if (!validRow(row))
        return {};
    const QString h = rows[row].holder.trimmed();
    return h.isEmpty() ? unnamed : h;
}

bool DeviceListModel::leaseIdleAt(int row) const
{
    return validRow(row) && rows[row].leaseIdle;
}

int DeviceListModel::opsGroupAt(int row) const
{
    return validRow(row) ? rows[row].opsGroupId : 0;
}

QString DeviceListModel::folderLabelAt(int row) const
{
    if (!validRow(row))
        return {};
    const QString label = rows[row].folderLabel.trimmed();
    return label.isEmpty() ? defaultFolderName : label;
}

QString DeviceListModel::authPeerAt(int row) const
{
    return validRow(row) ? rows[row].authPeer : QString();
}

bool DeviceListModel::isSharedAt(int row) const
{
    return validRow(row) && rows[row].isShared;
}

// --- groups and row maps ------------------------------------------------------------------------

QVariantList DeviceListModel::folderGroups() const
{
    QList<int> order = {0};
    QHash<int, QString> names = {{0, defaultFolderName}};
    QHash<int, QStringList> ids = {{0, {}}};
    for (const DeviceRow& r : rows) {
        auto it = ids.find(r.folderId);
        if (it == ids.end()) {
            order.append(r.folderId);
            names.insert(r.folderId, r.folderLabel.isEmpty() ? unnamed : r.folderLabel);
            it = ids.insert(r.folderId, {});
        }
        it->append(r.deviceId);
    }
    QVariantList out;
    out.reserve(order.size());
    for (int id : order) {
        const QStringList& members = ids[id];
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("name"), names[id]},
                               {QStringLiteral("count"), int(members.size())},
                               {QStringLiteral("ids"), members}});
    }
    return out;
}

QVariantList DeviceListModel::roomGroups() const
{
    QStringList order;
    QHash<QString, QStringList> ids;
    for (const DeviceRow& r : rows) {
        const QString& name = r.room.isEmpty() ? noRoom : r.room;
        auto it = ids.find(name);
        if (it == ids.end()) {
            order.append(name);
            it = ids.insert(name, {});
        }
        it->append(r.deviceId);
    }
    QVariantList out;
    out.reserve(order.size());
    for (const QString& name : order) {
        const QStringList& members = ids[name];
        out.append(QVariantMap{{QStringLiteral("name"), name},
                               {QStringLiteral("count"), int(members.size())},
                               {QStringLiteral("ids"), members}});
    }
    return out;
}

const WallTally& DeviceListModel::wallTally() const
{
    if (!m_wallTally.built())
        m_wallTally.build(rows, firstRowOfId);
    return m_wallTally;
}

int DeviceListModel::folderWallState(int folderId) const
{
    return wallTally().folderState(folderId);
}

int DeviceListModel::sharingWallState(const QString& mode) const
{
    if (mode == QLatin1String("granted"))
        return wallTally().sharingState(WallTally::Granted);
    if (mode == QLatin1String("received"))
        return wallTally().sharingState(WallTally::Received);
    return WallTally::NoneOn;
}

QVariantList DeviceListModel::leasedHolders() const
{
    QStringList order;
    QHash<QString, int> counts;
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].leaseIdle)
            continue;
        const QString name = holderAt(r);
        auto it = counts.find(name);
        if (it == counts.end()) {
            order.append(name);
            it = counts.insert(name, 0);
        }
        ++*it;
    }
    QVariantList out;
    out.reserve(order.size());
    for (const QString& name : std::as_const(order))
        out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("count"), counts.value(name)}});
    return out;
}

QVariantList DeviceListModel::holderFolders(const QString& holder) const
{
    QList<int> order;
    QHash<int, QVariantMap> folders;
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].leaseIdle || holderAt(r) != holder)
            continue;
        auto it = folders.find(rows[r].folderId);
        if (it == folders.end()) {
            order.append(rows[r].folderId);
            it = folders.insert(rows[r].folderId,
                                {{QStringLiteral("id"), rows[r].folderId},
                                 {QStringLiteral("label"), folderLabelAt(r)},
                                 {QStringLiteral("count"), 0}});
        }
        (*it)[QStringLiteral("count")] = (*it)[QStringLiteral("count")].toInt() + 1;
    }
    QVariantList out;
    out.reserve(order.size());
    for (int id : std::as_const(order))
        out.append(folders.value(id));
    return out;
}

template <typename Keep>
QVariantList DeviceListModel::rowMaps(Keep keep) const
{
    QVariantList out;
    for (int r = 0; r < rows.size(); ++r)
        if (keep(rows[r]))
            out.append(rowAsMap(r));
    return out;
}

QVariantList DeviceListModel::devicesInFolder(int folderId) const
{
    return rowMaps([folderId](const DeviceRow& r) { return folderId < 0 || r.folderId == folderId; });
}

QVariantList DeviceListModel::devicesGranted() const
{
    return rowMaps([](const DeviceRow& r) { return !r.isShared && !r.authPeer.trimmed().isEmpty(); });
}

QVariantList DeviceListModel::devicesReceived() const
{
    return rowMaps([](const DeviceRow& r) { return r.isShared; });
}
