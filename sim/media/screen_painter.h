#pragma once
// Draws a simulated device screen: device id, clock, frame counter, the foreground app (a home
// screen of icons, or the app's name), pasted text, and the last touches where they landed.

#include "media/screen_scene.h"

#include <QDateTime>
#include <QImage>

namespace kvsim {

// Over the whole of image (RGB32, the stream's size), which a stream keeps from frame to frame.
void paintScreen(QImage& image, const ScreenScene& scene, quint64 frame, const QDateTime& now);

}  // namespace kvsim
