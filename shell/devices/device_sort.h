#pragma once

#include "devices/device_row.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// Seconds since the epoch of a status text that starts with a date ("2025-03-01T08:00:00",
// "2025-03-01 08:00:00" or "2025-03-01", local time where no zone is given); nothing for an empty
// text, "-" or a label without a date.
std::optional<qint64> parseStatusTime(const QString& status);

// Natural, case-insensitive, locale-aware order: digit runs compare by value (dev2 < dev10,
// 007 == 7), other characters one by one lower-cased with the locale's collation.
int naturalCompare(const QString& a, const QString& b);

// The rows' places in each order (id, name, status time), worked out at the first sort that needs
// them and kept beside the rows: a re-sort of the same rows reads them instead of collating names and
// parsing statuses again. Empty it whenever the rows are replaced.
class DeviceSortKeys {
public:
    void clear() { *this = DeviceSortKeys(); }

private:
    friend void sortDeviceRows(QList<DeviceRow>& rows, const QString& sortKey, DeviceSortKeys* keys);

    std::vector<quint64> ids;  // by row: the id's rank in locale order
    std::vector<qint64> names;  // by row: the name's rank in natural order
    std::vector<std::optional<qint64>> times;  // by row: parseStatusTime of the status
};

// Stable sort of the rows by one of "name", "nameDesc", "remain", "remainDesc" (anything else
// sorts as "name"). Ties fall back to the ids in locale order, ascending for every key. With keys,
// the places known there are used and the missing ones kept there, in the rows' new order.
void sortDeviceRows(QList<DeviceRow>& rows, const QString& sortKey, DeviceSortKeys* keys = nullptr);
