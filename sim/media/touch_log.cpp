/*
 * Stamps each touch with a number and the time, keeps a bounded list of them, and reads it back in
 * two ways: as JSON after a given seq, or as the last few touches of one device.
 */
#include "media/touch_log.h"

#include <QJsonObject>

#include <chrono>

namespace kvsim {

void TouchLog::record(TouchRecord touch)
{
    touch.seq = m_nextSeq++;
    // Both times come from one clock reading, so atMs is exactly atUs cut to whole milliseconds.
    touch.atUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    touch.atMs = touch.atUs / 1000;
    m_records.append(std::move(touch));
    // Drops the oldest first; the numbers of the remaining records do not change.
    if (m_records.size() > kKept)
        m_records.remove(0, m_records.size() - kKept);
}

QJsonArray TouchLog::toJson(const QString& sbid, qint64 since) const
{
    QJsonArray out;
    for (const TouchRecord& t : m_records) {
        if (t.seq <= since || (!sbid.isEmpty() && t.sbid != sbid))
            continue;
        out.append(QJsonObject{{"seq", t.seq},
                               {"sbid", t.sbid},
                               {"via", t.via},
                               {"connection", t.connection},
                               {"action", t.action},
                               {"x", t.x},
                               {"y", t.y},
                               {"finger", t.finger},
                               {"atMs", t.atMs},
                               {"atUs", t.atUs}});
    }
    return out;
}

QList<TouchRecord> TouchLog::latest(const QString& sbid, int count) const
{
    QList<TouchRecord> out;
    // Walks back from the newest and stops at count; prepending restores oldest-first order.
    for (auto it = m_records.crbegin(); it != m_records.crend() && out.size() < count; ++it) {
        if (it->sbid == sbid)
            out.prepend(*it);
    }
    return out;
}

}  // namespace kvsim
