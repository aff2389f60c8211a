#pragma once
// Faults of the media socket on demand: drop the socket after N frames, stop sending after N frames
// (a stall: the socket stays open), or make frame N (and the count - 1 frames after it) corrupt or
// truncated. A rule is taken by the next
// media socket of its device (or of any device) that starts a stream.

#include "state/counted_rules.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kvsim {

struct MediaFault {
    QString sbid;  // empty: any device
    int dropAfter = 0;  // each: 0 for off, else the frame number it acts at
    int stallAfter = 0;
    int corruptAt = 0;
    int truncateAt = 0;
    int count = 1;  // frames corrupted or truncated in a row from corruptAt / truncateAt
    int times = 1;  // how many streams it hits; -1 for every one

    // Keys: sbid, dropAfter, stallAfter, corruptAt, truncateAt, count, times (numbers or their text).
    static std::optional<MediaFault> fromFields(const QVariantMap& fields, QString* error);
    // The command-line form "key=value[,key=value]...", e.g. "dropAfter=30,sbid=A1".
    static std::optional<MediaFault> fromText(const QString& text, QString* error);
    QJsonObject toJson() const;
    // Whether frame n (1 for the first sent) is hit by a fault that starts at `at`.
    bool hits(int at, quint64 n) const { return at > 0 && n >= quint64(at) && n < quint64(at) + quint64(count); }
};

class MediaFaultPlan : public CountedRules<MediaFault> {
public:
    // The first fault for this device (or any device), counted against its times.
    std::optional<MediaFault> take(const QString& sbid);
};

// What a fault does to the unit of one frame.
QByteArray corruptUnit(const QByteArray& unit);
QByteArray truncateUnit(const QByteArray& unit);

}  // namespace kvsim
