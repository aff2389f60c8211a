/*
 * Keeps two counters per group, its devices and those of them on the wall, so a group's state is a
 * comparison and not a scan. build assigns rows to groups and then replays the flags already set
 * through onWallChanged, which later applies single changes. Group numbers index m_size and m_on
 * alike, so both must grow together.
 */
#include "devices/wall_tally.h"

namespace {

// Where devicesGranted and devicesReceived put a row: lent in, lent out, or neither.
int sharingOf(const DeviceRow& row)
{
    // A row lent in counts as received even when authPeer is filled.
    if (row.isShared)
        return WallTally::Received;
    return row.authPeer.trimmed().isEmpty() ? -1 : WallTally::Granted;
}

}  // namespace

void WallTally::build(const QList<DeviceRow>& rows, const QHash<QString, int>& firstRowOfId)
{
    m_groupOfFolder.clear();
    m_moreOf.clear();
    // Granted and Received serve directly as indexes 0 and 1, so the first folder becomes group 2.
    m_size.assign(2, 0);  // the two sharing groups come first
    m_on.assign(2, 0);
    m_folderOf.assign(size_t(rows.size()), kNoGroup);
    m_sharingOf.assign(size_t(rows.size()), kNoGroup);
    for (int r = 0; r < rows.size(); ++r) {
        const DeviceRow& row = rows[r];
        const int first = firstRowOfId.value(row.deviceId, r);
        const int folder = folderGroup(row.folderId);
        const int sharing = sharingOf(row);
        // A later row with the same id adds no device; it puts the first row into its own groups
        // as well.
        if (first == r) {
            m_folderOf[size_t(r)] = folder;
            m_sharingOf[size_t(r)] = sharing;
            ++m_size[size_t(folder)];
            if (sharing != kNoGroup)
                ++m_size[size_t(sharing)];
        } else {
            join(first, folder);
            if (sharing != kNoGroup)
                join(first, sharing);
        }
    }
    // Set before the replay, since onWallChanged ignores calls until then.
    m_built = true;
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].onWall)
            onWallChanged(r, true);
}

int WallTally::folderGroup(int folderId)
{
    auto it = m_groupOfFolder.constFind(folderId);
    if (it == m_groupOfFolder.cend()) {
        it = m_groupOfFolder.insert(folderId, int(m_size.size()));
        m_size.push_back(0);
        m_on.push_back(0);
    }
    return *it;
}

void WallTally::join(int firstRow, int group)
{
    // Already a member: counting the device again would keep the group from ever reaching AllOn.
    if (m_folderOf[size_t(firstRow)] == group || m_sharingOf[size_t(firstRow)] == group
        || m_moreOf.contains(firstRow, group))
        return;
    m_moreOf.insert(firstRow, group);
    ++m_size[size_t(group)];
}

// Must be told of real changes alone; reporting the same state twice would count the device twice.
// Later rows of an id have no folder group and are ignored.
void WallTally::onWallChanged(int row, bool on)
{
    if (!m_built || row < 0 || size_t(row) >= m_folderOf.size() || m_folderOf[size_t(row)] == kNoGroup)
        return;
    const int step = on ? 1 : -1;
    m_on[size_t(m_folderOf[size_t(row)])] += step;
    if (m_sharingOf[size_t(row)] != kNoGroup)
        m_on[size_t(m_sharingOf[size_t(row)])] += step;
    // QMultiHash keeps entries of one key adjacent, so the walk ends at the first other key.
    for (auto it = m_moreOf.constFind(row); it != m_moreOf.cend() && it.key() == row; ++it)
        m_on[size_t(*it)] += step;
}

WallTally::State WallTally::stateOf(int group) const
{
    const int on = m_on[size_t(group)];
    // Tested first so that an empty group is NoneOn, not AllOn by 0 == 0.
    if (on == 0)
        return NoneOn;
    return on == m_size[size_t(group)] ? AllOn : SomeOn;
}

WallTally::State WallTally::folderState(int folderId) const
{
    const auto it = m_groupOfFolder.constFind(folderId);
    return it == m_groupOfFolder.cend() ? NoneOn : stateOf(*it);
}

WallTally::State WallTally::sharingState(Sharing sharing) const
{
    return stateOf(sharing);
}
