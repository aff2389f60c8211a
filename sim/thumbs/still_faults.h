#pragma once
// Stills that look like JPEG files yet carry no picture worth saving, for the gateway's still faults.

#include <QByteArray>
#include <QString>

namespace kvsim {

// The still a fault names ("short", "lossless" or "thin"; see ThumbSettings::stillFault).
QByteArray faultyStill(const QString& fault);

}  // namespace kvsim
