#pragma once

#include "devices/device_row.h"

#include <QList>
#include <QStringList>

// Rows for model tests: the id is the only thing most cases care about.
inline DeviceRow deviceRow(const QString& id, const QString& name = QString(), const QString& room = QString())
{
    DeviceRow r;
    r.deviceId = id;
    r.name = name.isEmpty() ? id : name;
    r.room = room;
    return r;
}

inline QList<DeviceRow> deviceRows(const QStringList& ids)
{
    QList<DeviceRow> rows;
    for (const QString& id : ids)
        rows.append(deviceRow(id));
    return rows;
}
