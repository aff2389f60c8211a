#pragma once
// The pictures the gateway serves: a device's simulated screen at thumbnail size as JPEG.

#include "state/device_screens.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

namespace kvsim {

inline constexpr int kScreenWidth = 750;
inline constexpr int kScreenHeight = 1334;

QSize thumbSizeForScale(int scalePercent);  // a share of the device screen, even sides
QSize thumbSizeForWidth(int width);  // that width, the screen's aspect

// Device id, clock, frame counter and the foreground app over a colour of the device's own.
QByteArray thumbJpeg(const QString& sbid, const DeviceScreen& screen, QSize size, quint64 frame, const QDateTime& now);

// What the gateway serves in place of a screen it may not show: a grey picture saying so.
QByteArray placeholderJpeg(QSize size);

QByteArray encodeJpeg(const QImage& image);

}  // namespace kvsim
