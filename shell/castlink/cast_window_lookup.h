#pragma once

#include "platform/desk/desk.h"

#include <QString>

// The viewer window showing a device: class "KvPcCast" and the exact title "iPhone(<id>)", so that
// device 12 never matches the window of device 123. 0 when there is none.
kv::desk::Handle findCastWindow(const QString& deviceId);

// True before 07:00 and from 19:00 on, local time.
bool isNightNow();
