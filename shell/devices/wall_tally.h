#pragma once
// For the groups the personal rail shows (each folder, the devices lent out, the devices lent in):
// how many of the devices a group holds are on the wall, kept up to date flag by flag, so that a
// group's box costs the same at any fleet size. A device is its first row by id, as every per-id call
// of the list model addresses it; a group holds the first rows of the ids of its rows.

#include "devices/device_row.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>

#include <vector>

class WallTally {
public:
    enum Sharing { Granted, Received };
    // How much of a group is on the wall.
    enum State { NoneOn, SomeOn, AllOn };

    // Forgets the groups; the next build makes them again.
    void reset() { m_built = false; }
    bool built() const { return m_built; }
    void build(const QList<DeviceRow>& rows, const QHash<QString, int>& firstRowOfId);
    // A first row's on-wall flag changed; nothing to do before the first build.
    void onWallChanged(int row, bool on);

    State folderState(int folderId) const;
    State sharingState(Sharing sharing) const;

private:
    static constexpr int kNoGroup = -1;

    int folderGroup(int folderId);
    void join(int firstRow, int group);
    State stateOf(int group) const;

    bool m_built = false;
    QHash<int, int> m_groupOfFolder;
    std::vector<int> m_size;  // devices of each group
    std::vector<int> m_on;  // of them on the wall
    // The groups of each first row: its own row's folder and sharing group, and (rarely) those of
    // later rows with the same id.
    std::vector<int> m_folderOf;
    std::vector<int> m_sharingOf;
    QMultiHash<int, int> m_moreOf;
};
