#pragma once

#include "devices/device_row.h"
#include "devices/device_sort.h"
#include "devices/device_wall_model.h"
#include "devices/wall_tally.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <set>

// The fleet as every view of the shell sees it (app.devices): rows in display order, sorted by the
// current key, with the ticked, on-wall and cast-open flags kept across reloads by device id.
// Read-only for views; all changes go through the invokables. Id arguments address the first row
// with that id; lookups go through an index by id so per-device calls stay cheap on large fleets.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int onWallCount READ onWallCount NOTIFY onWallChanged)
    Q_PROPERTY(QVariantList roomGroups READ roomGroups NOTIFY countChanged)
    Q_PROPERTY(QVariantList folderGroups READ folderGroups NOTIFY countChanged)
    Q_PROPERTY(DeviceWallModel* wall READ wall CONSTANT)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY sortChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortChanged)

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        RoomRole,
        StatusRole,
        SelectedRole,
        OnWallRole,
        CastOpenRole,
        MetaRole,
        ProbeSeverityRole,
        AuthPeerRole,
        IsSharedRole,
        FolderIdRole,
    };
    Q_ENUM(Roles)

    explicit DeviceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    DeviceWallModel* wall() const { return m_wall; }
    QString sortKey() const { return m_sortKey; }
    QString sortLabel() const;

    // Replaces the fleet in one reset: flags follow the device id (false for a new id), rows are
    // sorted by the current key; then countChanged, selectionChanged, onWallChanged.
    void setDevices(QList<DeviceRow> devices);
    // Removes every row (logout): one reset, then countChanged, selectionChanged, onWallChanged.
    void clear();
    int indexOfId(const QString& id) const;
    bool isSelected(const QString& id) const;
    QVariantMap rowAsMap(int row) const;
    DeviceRow rowAt(int row) const;

    Q_INVOKABLE void setSelected(const QString& id, bool on);
    Q_INVOKABLE void selectIds(const QStringList& ids, bool additive);
    Q_INVOKABLE void setCastOpen(const QString& id, bool on);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE QString idAt(int row) const;
    Q_INVOKABLE QString nameAt(int row) const;
    Q_INVOKABLE QStringList selectedIds() const;
    Q_INVOKABLE int selectedCount() const { return m_selectedCount; }
    Q_INVOKABLE QVariantList roomGroups() const;
    Q_INVOKABLE QVariantList folderGroups() const;
    Q_INVOKABLE bool allSelected(const QStringList& ids) const;
    Q_INVOKABLE void toggleGroupIds(const QStringList& ids);
    Q_INVOKABLE void selectWall(bool on);
    Q_INVOKABLE void invertWall();
    Q_INVOKABLE bool wallAllSelected() const;
    Q_INVOKABLE bool wallAnySelected() const;
    Q_INVOKABLE bool onWallAt(int row) const;
    Q_INVOKABLE bool isOnWall(const QString& id) const;
    Q_INVOKABLE void setOnWall(const QString& id, bool on);
    Q_INVOKABLE void toggleOnWall(const QString& id);
    Q_INVOKABLE void selectAllOnWall(bool on);
    Q_INVOKABLE void invertOnWall();
    Q_INVOKABLE void toggleGroupOnWall(const QStringList& ids);
    Q_INVOKABLE bool allOnWall(const QStringList& ids) const;
    Q_INVOKABLE bool anyOnWall(const QStringList& ids) const;
    Q_INVOKABLE int onWallCount() const { return m_onWallCount; }
    Q_INVOKABLE QStringList onWallIds() const;
    // How much of a folder's devices, or of a sharing group's ("granted", "received": the rows of
    // devicesGranted and devicesReceived), is on the wall: 0 none, 1 some, 2 all; as anyOnWall and
    // allOnWall of the group's ids give it, without walking them.
    Q_INVOKABLE int folderWallState(int folderId) const;
    Q_INVOKABLE int sharingWallState(const QString& mode) const;
    Q_INVOKABLE QVariantList devicesInFolder(int folderId) const;
    Q_INVOKABLE QVariantList devicesGranted() const;
    Q_INVOKABLE QVariantList devicesReceived() const;
    Q_INVOKABLE void selectOnWallDevices(bool on);
    Q_INVOKABLE void invertOnWallDevices();
    Q_INVOKABLE bool onWallAllSelected() const;
    // At least one device ticked and every ticked device idle (not leased).
    Q_INVOKABLE bool selectedAllIdle() const;
    // Ticked rows in row order; O(ticked), for conditions re-read on every selection change.
    QList<int> selectedRows() const { return QList<int>(m_selectedRows.cbegin(), m_selectedRows.cend()); }
    // The leased rows by customer (holderAt's name), in the order the rows first show each:
    // [{name, count}]; and one customer's leased rows by folder, each labelled as its first row
    // (folderLabelAt): [{id, label, count}]. One pass in place of a script's call per row.
    Q_INVOKABLE QVariantList leasedHolders() const;
    Q_INVOKABLE QVariantList holderFolders(const QString& holder) const;
    Q_INVOKABLE void setSortKey(const QString& key);
    Q_INVOKABLE int folderIdAt(int row) const;
    Q_INVOKABLE QString holderAt(int row) const;
    Q_INVOKABLE bool leaseIdleAt(int row) const;
    Q_INVOKABLE int opsGroupAt(int row) const;
    Q_INVOKABLE QString folderLabelAt(int row) const;
    Q_INVOKABLE QString authPeerAt(int row) const;
    Q_INVOKABLE bool isSharedAt(int row) const;

signals:
    void countChanged();
    void selectionChanged();
    void onWallChanged();
    void sortChanged();

private:
    friend class DeviceWallModel;

    // Rows touched by one flag operation, reported afterwards in a single dataChanged.
    struct Changes {
        int first = -1;
        int last = -1;
        bool selection = false;
        bool wall = false;
        void touch(int row);
    };

    bool validRow(int row) const { return row >= 0 && row < rows.size(); }
    void sortRows();
    // The id index and the flag tallies of the rows; sameIds when the rows were only re-sorted.
    void reindex(bool sameIds = false);
    const WallTally& wallTally() const;
    void setSelectedRow(int row, bool on, Changes& changes);
    void setOnWallRow(int row, bool on, Changes& changes);
    void reportSelection(const Changes& changes);
    void reportWall(const Changes& changes);
    // wanted(row) gives the new tick of a row, or nothing to leave it.
    template <typename Wanted>
    void updateSelection(Wanted wanted);
    template <typename Keep>
    QVariantList rowMaps(Keep keep) const;

    QList<DeviceRow> rows;
    QHash<QString, int> firstRowOfId;
    int m_selectedCount = 0;
    int m_onWallCount = 0;
    int m_onWallSelectedCount = 0;
    // Kept beside the flags so that selection questions never walk the whole fleet.
    std::set<int> m_selectedRows;
    // Made at the first question about a group's wall state after a reset of the rows.
    mutable WallTally m_wallTally;
    QString m_sortKey = QStringLiteral("name");
    DeviceSortKeys m_sortKeys;  // of the rows as they are; emptied when they are replaced
    DeviceWallModel* m_wall = nullptr;
};
