#pragma once
// Draws a simulated device screen: device id, clock, frame counter, the foreground app (a home
// screen of icons, or the app's name), pasted text, and the last touches where they landed.

#include "media/screen_scene.h"

#include <QDateTime>
#include <QImage>
#include <QSize>

namespace kvsim {

QImage paintScreen(const ScreenScene& scene, QSize size, quint64 frame, const QDateTime& now);

}  // namespace kvsim
