/*
 * Logs served requests in a list capped at 2000 entries, dropping the oldest before it appends to
 * a full one.
 */
#include "thumbs/thumb_state.h"

#include <QJsonObject>

namespace kvsim {

namespace {
constexpr qsizetype kServedKept = 2000;
}

void ThumbGatewayState::recordServed(const QString& sbid, const QString& kind, int status)
{
    if (served.size() >= kServedKept)
        served.removeFirst();
    served.append(QJsonObject{{"sbid", sbid}, {"kind", kind}, {"status", status}});
}

}  // namespace kvsim
