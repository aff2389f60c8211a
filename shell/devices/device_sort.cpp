#include "devices/device_sort.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The walk of naturalCompare; charCompare(i, j) orders a[i] against b[j] once both are lower-cased.
template <typename CharCompare>
int naturalWalk(QStringView a, QStringView b, CharCompare charCompare)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i, sj = j;
            while (si < ei && a[si] == u'0')
                ++si;
            while (sj < ej && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (; si < ei; ++si, ++sj) {
                const int da = a[si].digitValue(), db = b[sj].digitValue();
                if (da != db)
                    return da < db ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (const int c = charCompare(i, j))
            return c;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size())
        return 0;
    return i == a.size() ? -1 : 1;
}

int collateChars(const QCollator& collator, QChar a, QChar b)
{
    const QChar la = a.toLower(), lb = b.toLower();
    if (la == lb)
        return 0;
    return collator.compare(QStringView(&la, 1), QStringView(&lb, 1));
}

// Per-row sort data, computed once so the comparisons of the sort do no collation themselves.
struct SortEntry {
    QString nameKey;           // trimmed name, or the id
    std::vector<int> charRank; // collation rank of each lower-cased character of nameKey
    std::optional<qint64> time;
    std::optional<QCollatorSortKey> idKey; // no default constructor
};

// Ranks every distinct lower-cased character of the keys in collation order, equal-collating
// characters sharing a rank, so that comparing ranks gives the collator's single-character order.
QHash<char16_t, int> rankCharacters(const std::vector<SortEntry>& entries, const QCollator& collator)
{
    QHash<char16_t, int> seen;
    for (const SortEntry& e : entries)
        for (QChar c : e.nameKey)
            seen.insert(c.toLower().unicode(), 0);
    std::vector<QChar> chars;
    chars.reserve(seen.size());
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        chars.push_back(QChar(it.key()));
    const auto collate = [&](QChar a, QChar b) { return collator.compare(QStringView(&a, 1), QStringView(&b, 1)); };
    std::sort(chars.begin(), chars.end(), [&](QChar a, QChar b) { return collate(a, b) < 0; });
    int rank = 0;
    for (size_t k = 0; k < chars.size(); ++k) {
        if (k > 0 && collate(chars[k - 1], chars[k]) != 0)
            ++rank;
        seen[chars[k].unicode()] = rank;
    }
    return seen;
}

} // namespace

std::optional<qint64> parseStatusTime(const QString& status)
{
    const QString t = status.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return std::nullopt;
    QDateTime when = QDateTime::fromString(t.left(19), Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!when.isValid())
        return std::nullopt;
    return when.toSecsSinceEpoch();
}

int naturalCompare(const QString& a, const QString& b)
{
    const QCollator collator;
    return naturalWalk(a, b, [&](qsizetype i, qsizetype j) { return collateChars(collator, a[i], b[j]); });
}

void sortDeviceRows(QList<DeviceRow>& rows, const QString& sortKey)
{
    const bool byTime = sortKey == QLatin1String("remain") || sortKey == QLatin1String("remainDesc");
    const bool descending = sortKey == QLatin1String("nameDesc") || sortKey == QLatin1String("remainDesc");
    const QCollator collator;

    std::vector<SortEntry> entries(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        SortEntry& e = entries[r];
        const DeviceRow& row = rows[r];
        if (byTime) {
            e.time = parseStatusTime(row.status);
        } else {
            e.nameKey = row.name.trimmed();
            if (e.nameKey.isEmpty())
                e.nameKey = row.deviceId;
        }
        e.idKey.emplace(collator.sortKey(row.deviceId));
    }
    if (!byTime) {
        const QHash<char16_t, int> ranks = rankCharacters(entries, collator);
        for (SortEntry& e : entries) {
            e.charRank.reserve(e.nameKey.size());
            for (QChar c : e.nameKey)
                e.charRank.push_back(ranks.value(c.toLower().unicode()));
        }
    }

    const auto primary = [&](const SortEntry& a, const SortEntry& b) -> int {
        if (byTime) {
            if (a.time.has_value() != b.time.has_value())
                return a.time ? -1 : 1;
            if (a.time && *a.time != *b.time)
                return (*a.time < *b.time) != descending ? -1 : 1;
            return 0;
        }
        const int c = naturalWalk(a.nameKey, b.nameKey, [&](qsizetype i, qsizetype j) {
            return a.charRank[i] == b.charRank[j] ? 0 : (a.charRank[i] < b.charRank[j] ? -1 : 1);
        });
        return descending ? -c : c;
    };

    std::vector<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const int c = primary(entries[x], entries[y]);
        if (c != 0)
            return c < 0;
        return entries[x].idKey->compare(*entries[y].idKey) < 0;
    });

    QList<DeviceRow> sorted;
    sorted.reserve(rows.size());
    for (qsizetype r : order)
        sorted.append(std::move(rows[r]));
    rows = std::move(sorted);
}
