#pragma once

#include "devices/device_row.h"

#include <QList>
#include <QString>
#include <optional>

// Seconds since the epoch of a status text that starts with a date ("2025-03-01T08:00:00",
// "2025-03-01 08:00:00" or "2025-03-01", local time where no zone is given); nothing for an empty
// text, "-" or a label without a date.
std::optional<qint64> parseStatusTime(const QString& status);

// Natural, case-insensitive, locale-aware order: digit runs compare by value (dev2 < dev10,
// 007 == 7), other characters one by one lower-cased with the locale's collation.
int naturalCompare(const QString& a, const QString& b);

// Stable sort of the rows by one of "name", "nameDesc", "remain", "remainDesc" (anything else
// sorts as "name"). Ties fall back to the ids in locale order, ascending for every key.
void sortDeviceRows(QList<DeviceRow>& rows, const QString& sortKey);
