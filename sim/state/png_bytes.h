#pragma once
// Pictures the stand-in serves (avatars, app icons, desk attachments) as PNG files.

#include <QByteArray>
#include <QImage>

namespace kvsim {

QByteArray pngBytes(const QImage& image);

}  // namespace kvsim
