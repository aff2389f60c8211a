/*
 * Builds a synthetic device list and times selection flips on a model that holds it. The rows are
 * computed from their index alone, so equal sizes give equal fleets. The ids are picked before the
 * timed part, which leaves only model calls inside it.
 */
#include "selection_toggles.h"

#include "bench_clock.h"
#include "devices/device_list_model.h"

#include <QStringList>

QList<DeviceRow> generatedRows(int devices)
{
    QList<DeviceRow> rows;
    rows.reserve(devices);
    for (int i = 0; i < devices; ++i) {
        DeviceRow row;
        row.deviceId = QString::number(810000 + i);
        row.name = QStringLiteral("iPhone-%1").arg(i);
        row.room = QStringLiteral("机房%1").arg(i % 12);
        // Month and day are padded to two digits, and the day stops at 28 so that it exists in
        // each month: i = 13 gives 2025-02-14.
        row.status = QStringLiteral("2025-%1-%2 08:00:00")
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        row.folderLabel = QStringLiteral("常用（未分组）");
        row.holder = i % 3 ? QStringLiteral("cust%1").arg(i % 97) : QString();
        row.leaseIdle = row.holder.isEmpty();
        row.opsGroupId = i % 5;
        rows.append(row);
    }
    return rows;
}

double toggleCostNs(int devices, int toggles, int runs)
{
    DeviceListModel model;
    QList<DeviceRow> rows = generatedRows(devices);
    QStringList ids;
    ids.reserve(toggles);
    // A stride coprime with the fleet size visits rows all over the list, not only its head.
    for (int i = 0; i < toggles; ++i)
        ids.append(rows.at(int((qint64(i) * 7919) % devices)).deviceId);
    // The ids have to be read before this line, as it moves the rows away.
    model.setDevices(std::move(rows));
    const qint64 best = bestOfNs(runs, [&] {
        for (const QString& id : std::as_const(ids))
            model.setSelected(id, !model.isSelected(id));
    });
    return double(best) / toggles;
}
