#pragma once
// Cost of ticking devices one by one (setSelected / isSelected by id) in a model filled directly
// with setDevices, so that fleets of different sizes can be compared without the network.

#include "devices/device_row.h"

#include <QList>

// A fleet shaped like the staff list: numbered ids, names with numbers, a few rooms and work groups.
QList<DeviceRow> generatedRows(int devices);

// Nanoseconds per toggle: `toggles` calls of setSelected(id, !isSelected(id)) on ids spread over the
// whole fleet, best of `runs`.
double toggleCostNs(int devices, int toggles, int runs);
