#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

class DeviceListModel;

// The filtered view of the fleet behind the device wall (app.devices.wall). It keeps only the
// numbers of the source rows it shows and reads everything else from its DeviceListModel; the
// filter survives reloads and is applied again after every reset of the source. When such a reset
// leaves as many rows shown as before, the wall's rows stay and report new contents, so that the views
// keep their cards (and the cards their streams) instead of making them all again.
class DeviceWallModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum FilterMode {
        AllDevices = 0,
        InFolder,
        InRoom,
        Leased,
        Idle,
        Granted,
        Received,
        OnWallOnly,
    };
    Q_ENUM(FilterMode)

    explicit DeviceWallModel(DeviceListModel* source);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowMap.size(); }

    Q_INVOKABLE void setFolder(int folderId);
    Q_INVOKABLE void setRoom(const QString& room);
    Q_INVOKABLE void clearFilter();
    Q_INVOKABLE void setLeased(const QString& holder, int folderId);
    Q_INVOKABLE void setIdle(int opsGroupId);
    Q_INVOKABLE void setShare(const QString& mode);
    Q_INVOKABLE void setOnWallOnly(bool on);
    Q_INVOKABLE QString idAt(int row) const;

signals:
    void countChanged();

private:
    friend class DeviceListModel;

    void rebuild();
    // The source reset (a re-sort, a reload): the filter applied to its new rows.
    void followSourceReset();
    // rowMap, wallRowOf and selectedShown for the current filter and source rows.
    void remap();
    void resetFields();
    bool matches(int sourceRow) const;  // the current filter's test
    bool isShown(int sourceRow) const;  // shown now
    void forwardChange(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles);
    void followOnWall(int first, int last);
    void showRow(int sourceRow);
    void hideRow(int sourceRow);

    DeviceListModel* source;
    QList<int> rowMap;  // source rows shown, ascending
    QList<int> wallRowOf;  // per source row: its position in rowMap, or -1
    int selectedShown = 0;  // shown rows that are ticked, kept by the source's flag changes
    int mode = AllDevices;
    int folderId = -1;
    QString room;
    QString holder;
    int opsGroupId = -1;
};
