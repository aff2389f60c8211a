#pragma once
// What one device's screen shows at a moment, copied out of the backend's state so that the
// encoder thread can draw it while the HTTP thread goes on changing the state.

#include "media/touch_log.h"
#include "state/device_screens.h"

#include <QList>
#include <QString>

namespace kvsim {

struct ScreenScene {
    QString sbid;
    DeviceScreen screen;
    QList<TouchRecord> touches;  // the newest last
};

}  // namespace kvsim
