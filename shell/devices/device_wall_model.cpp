#include "devices/device_wall_model.h"

#include "devices/device_list_model.h"

#include <algorithm>

DeviceWallModel::DeviceWallModel(DeviceListModel* source)
    : QAbstractListModel(source)
    , source(source)
{
    connect(source, &QAbstractItemModel::modelReset, this, &DeviceWallModel::followSourceReset);
    connect(source, &QAbstractItemModel::dataChanged, this, &DeviceWallModel::forwardChange);
}

int DeviceWallModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowMap.size();
}

QVariant DeviceWallModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !source || index.row() < 0 || index.row() >= rowMap.size())
        return {};
    return source->data(source->index(rowMap[index.row()]), role);
}

QHash<int, QByteArray> DeviceWallModel::roleNames() const
{
    return source ? source->roleNames() : QHash<int, QByteArray>();
}

void DeviceWallModel::resetFields()
{
    folderId = -1;
    room.clear();
    holder.clear();
    opsGroupId = -1;
}

void DeviceWallModel::setFolder(int folder)
{
    // The holder and the group may keep old values here: the test does not read them in this mode,
    // and the setters of the modes that do read them store them first.
    mode = InFolder;
    folderId = folder;
    room.clear();
    rebuild();
}

void DeviceWallModel::setRoom(const QString& roomName)
{
    mode = InRoom;
    room = roomName;
    folderId = -1;
    rebuild();
}

void DeviceWallModel::clearFilter()
{
    mode = AllDevices;
    resetFields();
    rebuild();
}

void DeviceWallModel::setLeased(const QString& lessee, int folder)
{
    mode = Leased;
    holder = lessee;
    folderId = folder;
    room.clear();
    opsGroupId = -1;
    rebuild();
}

void DeviceWallModel::setIdle(int group)
{
    mode = Idle;
    opsGroupId = group;
    holder.clear();
    room.clear();
    folderId = -1;
    rebuild();
}

void DeviceWallModel::setShare(const QString& which)
{
    // Any text other than "received" selects the granted devices.
    mode = which == QLatin1String("received") ? Received : Granted;
    resetFields();
    rebuild();
}

void DeviceWallModel::setOnWallOnly(bool on)
{
    if (on) {
        mode = OnWallOnly;
        resetFields();
    } else if (mode == OnWallOnly) {
        // Switching off while another filter is set leaves that filter in force and merely
        // rebuilds.
        mode = AllDevices;
    }
    rebuild();
}

QString DeviceWallModel::idAt(int row) const
{
    if (!source || row < 0 || row >= rowMap.size())
        return {};
    return source->idAt(rowMap[row]);
}

bool DeviceWallModel::matches(int sourceRow) const
{
    const DeviceRow& r = source->rows[sourceRow];
    switch (mode) {
    case AllDevices:
        return true;
    case InFolder:
        return r.folderId == folderId;
    case InRoom:
        // Rows without a room are filed under a label, so that label finds them, while an empty
        // room name matches no row.
        return (r.room.isEmpty() ? QStringLiteral("未分组") : r.room) == room;
    case Leased: {
        if (r.leaseIdle)
            return false;
        // An empty holder accepts every lessee, as a negative folder accepts every folder below.
        // Blank holder names are compared by their own label.
        if (!holder.isEmpty()) {
            const QString h = r.holder.trimmed();
            if ((h.isEmpty() ? QStringLiteral("未命名") : h) != holder)
                return false;
        }
        return folderId < 0 || folderId == r.folderId;
    }
    case Idle:
        return r.leaseIdle && r.opsGroupId == opsGroupId;
    case Granted:
        return !r.isShared && !r.authPeer.trimmed().isEmpty();
    case Received:
        return r.isShared;
    case OnWallOnly:
        return r.onWall;
    }
    return false;
}

bool DeviceWallModel::isShown(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < wallRowOf.size() && wallRowOf[sourceRow] >= 0;
}

void DeviceWallModel::remap()
{
    rowMap.clear();
    selectedShown = 0;
    const int n = source ? source->rowCount() : 0;
    wallRowOf.fill(-1, n);
    for (int i = 0; i < n; ++i) {
        if (matches(i)) {
            wallRowOf[i] = rowMap.size();
            rowMap.append(i);
            selectedShown += source->rows[i].selected;
        }
    }
}

void DeviceWallModel::rebuild()
{
    beginResetModel();
    remap();
    endResetModel();
    emit countChanged();
}

void DeviceWallModel::followSourceReset()
{
    const int shown = int(rowMap.size());
    int wanted = 0;
    for (int i = 0; i < (source ? source->rowCount() : 0); ++i)
        wanted += matches(i);
    if (wanted != shown || shown == 0)
        return rebuild();
    remap();
    emit dataChanged(index(0), index(shown - 1), {});
    emit countChanged();
}

void DeviceWallModel::forwardChange(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles)
{
    if (mode == OnWallOnly && (roles.isEmpty() || roles.contains(DeviceListModel::OnWallRole)))
        return followOnWall(first.row(), last.row());
    for (int r = first.row(); r <= last.row(); ++r) {
        if (!isShown(r))
            continue;
        const QModelIndex at = index(wallRowOf[r]);
        emit dataChanged(at, at, roles);
    }
}

// On the on-wall-only wall a change of the flag shows or hides its rows. A few go one by one, so that
// the other tiles stay as they are; many at once in one reset. A row the change leaves in place did
// not change: the flag operations deselect only what leaves the wall.
void DeviceWallModel::followOnWall(int first, int last)
{
    // The scan stops at the 33rd difference, which is enough to decide for a reset; 32 are still
    // handled one by one.
    constexpr int kOneByOne = 32;
    QList<int> changed;
    for (int r = first; r <= last && changed.size() <= kOneByOne; ++r)
        if (matches(r) != isShown(r))
            changed.append(r);
    if (changed.size() > kOneByOne)
        return rebuild();
    for (int r : std::as_const(changed)) {
        if (isShown(r))
            hideRow(r);
        else
            showRow(r);
    }
    if (!changed.isEmpty())
        emit countChanged();
}

void DeviceWallModel::showRow(int sourceRow)
{
    // The search relies on rowMap being ascending. Showing source row 3 in [1, 4] yields position
    // 1 and [1, 3, 4]; from there on the reverse positions are renumbered.
    const int at = int(std::lower_bound(rowMap.cbegin(), rowMap.cend(), sourceRow) - rowMap.cbegin());
    beginInsertRows(QModelIndex(), at, at);
    rowMap.insert(at, sourceRow);
    for (int k = at; k < rowMap.size(); ++k)
        wallRowOf[rowMap[k]] = k;
    selectedShown += source->rows[sourceRow].selected;
    endInsertRows();
}

void DeviceWallModel::hideRow(int sourceRow)
{
    // Read before the entry is overwritten with -1. The rows behind move up by one, so their
    // reverse entries are rewritten before the removal is declared finished.
    const int at = wallRowOf[sourceRow];
    beginRemoveRows(QModelIndex(), at, at);
    rowMap.remove(at);
    wallRowOf[sourceRow] = -1;
    for (int k = at; k < rowMap.size(); ++k)
        wallRowOf[rowMap[k]] = k;
    selectedShown -= source->rows[sourceRow].selected;
    endRemoveRows();
}
