#pragma once
// The picture a media socket asks for with screen/stream: size, bit rate, frame rate and key-frame
// interval, checked against what the encoder can be given.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kvsim {

struct StreamParams {
    int width = 750;
    int height = 1334;
    qint64 bps = 1800000;
    int fps = 30;
    int gop = 100000;  // frames between IDR pictures

    // From the body of screen/stream ({"w","h","bps","fps","gop"}, all integers); missing members keep
    // their defaults. Nothing the encoder cannot take gets through: odd sizes are rounded down to even.
    static std::optional<StreamParams> fromBody(const QJsonObject& body, QString* error);
    QJsonObject toJson() const;
};

}  // namespace kvsim
