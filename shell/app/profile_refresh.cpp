#include "app/profile_refresh.h"

#include <QUrlQuery>

#include <algorithm>

namespace {

constexpr qint64 kLead = 60000;
constexpr qint64 kShortest = 5000;
constexpr qint64 kLongest = 3600000;
// The most of exp - now that the ceiling can use; held to it before scaling, so a huge exp cannot overflow.
constexpr qint64 kLongestUsefulSeconds = (kLongest + kLead) / 1000;

}  // namespace

qint64 profileRefreshInterval(const QString& avatarUrl, qint64 nowSeconds)
{
    const qsizetype mark = avatarUrl.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return -1;
    const qint64 exp = QUrlQuery(avatarUrl.mid(mark + 1)).queryItemValue(QStringLiteral("exp")).toLongLong(nullptr, 10);
    if (nowSeconds >= exp)
        return -1;
    const qint64 ahead = std::min(exp - nowSeconds, kLongestUsefulSeconds);
    return std::clamp(ahead * 1000 - kLead, kShortest, kLongest);
}
