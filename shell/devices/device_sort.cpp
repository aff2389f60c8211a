#include "devices/device_sort.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QStringView>
#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number in text[from, from + length) when it is all ASCII digits.
std::optional<int> asciiNumber(QStringView text, qsizetype from, qsizetype length)
{
    int n = 0;
    for (qsizetype i = from; i < from + length; ++i) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
        n = n * 10 + (text[i].unicode() - u'0');
    }
    return n;
}

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-ddTHH:mm:ss" at the start of the text, in local time, with every
// field in range; nothing when the text has another shape.
std::optional<QDateTime> plainDateTime(QStringView t)
{
    if (t.size() < 19 || t[4] != u'-' || t[7] != u'-' || (t[10] != u' ' && t[10] != u'T') || t[13] != u':'
        || t[16] != u':')
        return std::nullopt;
    const auto year = asciiNumber(t, 0, 4), month = asciiNumber(t, 5, 2), day = asciiNumber(t, 8, 2);
    const auto hour = asciiNumber(t, 11, 2), minute = asciiNumber(t, 14, 2), second = asciiNumber(t, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || !QDate::isValid(*year, *month, *day)
        || !QTime::isValid(*hour, *minute, *second, 0))
        return std::nullopt;
    return QDateTime(QDate(*year, *month, *day), QTime(*hour, *minute, *second));
}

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

// Collation rank of every distinct lower-cased character of the keys, equal-collating characters
// sharing a rank, so that comparing ranks gives the collator's single-character order.
struct CharacterRanks {
    std::vector<int> byUnit;  // by UTF-16 code unit; -1: absent
    std::vector<QChar> present;  // the distinct lower-cased characters

    int of(QChar c) const { return byUnit[c.toLower().unicode()]; }
};

CharacterRanks rankCharacters(const std::vector<QString>& keys, const QCollator& collator)
{
    CharacterRanks ranks;
    ranks.byUnit.assign(0x10000, -1);
    for (const QString& key : keys) {
        for (QChar c : key) {
            int& slot = ranks.byUnit[c.toLower().unicode()];
            if (slot == -1) {
                slot = 0;
                ranks.present.push_back(c.toLower());
            }
        }
    }
    std::vector<QChar> chars = ranks.present;
    const auto collate = [&](QChar a, QChar b) { return collator.compare(QStringView(&a, 1), QStringView(&b, 1)); };
    std::sort(chars.begin(), chars.end(), [&](QChar a, QChar b) { return collate(a, b) < 0; });
    int rank = 0;
    for (size_t k = 0; k < chars.size(); ++k) {
        if (k > 0 && collate(chars[k - 1], chars[k]) != 0)
            ++rank;
        ranks.byUnit[chars[k].unicode()] = rank;
    }
    return ranks;
}

// naturalCompare's order as flat sequences compared element by element, one per key, so that the
// sort's comparisons walk no texts and look nothing up. A character becomes its rank; a digit run
// becomes a marker, its length without leading zeros and its digits. The walk orders a digit run
// against another character by the rank of the run's first digit, so one marker can stand for every
// run only while no other character ranks among the digits; build() checks that first.
class NaturalKeys {
public:
    // False when some non-digit collates among the digits; the keys are then not made.
    bool build(const std::vector<QString>& keys, const CharacterRanks& ranks)
    {
        int lowDigit = std::numeric_limits<int>::max(), highDigit = -1;
        for (QChar c : ranks.present)
            if (c.isDigit()) {
                lowDigit = std::min(lowDigit, ranks.of(c));
                highDigit = std::max(highDigit, ranks.of(c));
            }
        for (QChar c : ranks.present)
            if (!c.isDigit() && ranks.of(c) >= lowDigit && ranks.of(c) <= highDigit)
                return false;
        const char32_t digitMarker = char32_t(lowDigit == std::numeric_limits<int>::max() ? 0 : lowDigit);
        m_spans.reserve(keys.size());
        for (const QString& key : keys) {
            const size_t start = m_units.size();
            for (qsizetype i = 0; i < key.size();) {
                if (!key[i].isDigit()) {
                    const int r = ranks.of(key[i]);
                    m_units.push_back(char32_t(r < lowDigit ? r : r + 1));
                    ++i;
                    continue;
                }
                qsizetype end = i;
                while (end < key.size() && key[end].isDigit())
                    ++end;
                while (i < end && key[i] == u'0')
                    ++i;
                m_units.push_back(digitMarker);
                m_units.push_back(char32_t(end - i));
                for (; i < end; ++i)
                    m_units.push_back(char32_t(key[i].digitValue()));
            }
            m_spans.emplace_back(start, m_units.size() - start);
        }
        return true;
    }

    int compare(size_t a, size_t b) const { return view(a).compare(view(b)); }

private:
    std::u32string_view view(size_t row) const
    {
        return std::u32string_view(m_units.data() + m_spans[row].first, m_spans[row].second);
    }

    std::vector<char32_t> m_units;
    std::vector<std::pair<size_t, size_t>> m_spans;
};

// The ids' ranks in locale order, equal ids sharing a rank. Ids of ASCII digits that all have one
// length collate as their numbers; otherwise two such ids compare by their bytes and the rest by
// collation keys, made only for the ids that need one.
std::vector<quint64> idRanks(const QList<DeviceRow>& rows)
{
    const size_t n = size_t(rows.size());
    std::vector<quint64> ranks(n, 0);
    std::vector<bool> digitsOnly(n);
    bool numbers = true;
    for (size_t r = 0; r < n; ++r) {
        const QString& id = rows[qsizetype(r)].deviceId;
        digitsOnly[r] = std::all_of(id.cbegin(), id.cend(), isAsciiDigit);
        numbers = numbers && digitsOnly[r] && id.size() == rows.front().deviceId.size() && id.size() <= 18;
    }
    if (numbers) {
        for (size_t r = 0; r < n; ++r)
            ranks[r] = rows[qsizetype(r)].deviceId.toULongLong();
        return ranks;
    }
    const QCollator collator;
    std::vector<std::optional<QCollatorSortKey>> keys(n);
    const auto key = [&](size_t r) -> const QCollatorSortKey& {
        if (!keys[r])
            keys[r].emplace(collator.sortKey(rows[qsizetype(r)].deviceId));
        return *keys[r];
    };
    const auto compare = [&](size_t a, size_t b) {
        const QString& x = rows[qsizetype(a)].deviceId;
        const QString& y = rows[qsizetype(b)].deviceId;
        if (digitsOnly[a] && digitsOnly[b] && x.size() == y.size())
            return QStringView(x).compare(QStringView(y));
        return key(a).compare(key(b));
    };
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
    quint64 rank = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && compare(order[k - 1], order[k]) != 0)
            ++rank;
        ranks[order[k]] = rank;
    }
    return ranks;
}

// The ranks of the rows' names (trimmed, else the id) in natural order, names that compare equal
// sharing a rank. A fleet repeats its names (models, defaults), so each distinct name is ordered once.
std::vector<qint64> nameRanks(const QList<DeviceRow>& rows)
{
    QHash<QString, int> distinctOf;
    std::vector<QString> distinct;
    std::vector<int> nameOf;
    nameOf.reserve(size_t(rows.size()));
    for (const DeviceRow& row : rows) {
        QString name = row.name.trimmed();
        if (name.isEmpty())
            name = row.deviceId;
        auto it = distinctOf.constFind(name);
        if (it == distinctOf.cend()) {
            it = distinctOf.insert(name, int(distinct.size()));
            distinct.push_back(std::move(name));
        }
        nameOf.push_back(*it);
    }

    const QCollator collator;
    const CharacterRanks ranks = rankCharacters(distinct, collator);
    NaturalKeys natural;
    const bool flatKeys = natural.build(distinct, ranks);
    const auto compare = [&](size_t a, size_t b) {
        if (flatKeys)
            return natural.compare(a, b);
        const QString& x = distinct[a];
        const QString& y = distinct[b];
        return naturalWalk(x, y, [&](qsizetype i, qsizetype j) {
            const int rx = ranks.of(x[i]), ry = ranks.of(y[j]);
            return rx == ry ? 0 : (rx < ry ? -1 : 1);
        });
    };
    std::vector<size_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
    std::vector<qint64> rankOf(distinct.size());
    qint64 rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && compare(order[k - 1], order[k]) != 0)
            ++rank;
        rankOf[order[k]] = rank;
    }
    std::vector<qint64> out;
    out.reserve(nameOf.size());
    for (int d : nameOf)
        out.push_back(rankOf[size_t(d)]);
    return out;
}

// The three formats below, each tried in full: ISO first, so "24:00:00" is the next midnight.
std::optional<qint64> parseStatusTimeSlowly(const QString& t)
{
    QDateTime when = QDateTime::fromString(t.left(19), Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        when = QDateTime::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!when.isValid())
        return std::nullopt;
    return when.toSecsSinceEpoch();
}

}  // namespace

std::optional<qint64> parseStatusTime(const QString& status)
{
    const QString t = status.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return std::nullopt;
    // None of the formats starts with anything but an ASCII digit once the text is trimmed; labels
    // such as "空闲" end here instead of in three failing parses.
    if (!isAsciiDigit(t.front()))
        return std::nullopt;
    // The backend's own form, "yyyy-MM-dd HH:mm:ss" (or with 'T'), read directly: the parsers cost
    // more than the rest of the sort. Anything else, and local times that do not exist (a
    // daylight-saving gap), go through the parsers.
    if (const std::optional<QDateTime> when = plainDateTime(t); when && when->isValid())
        return when->toSecsSinceEpoch();
    return parseStatusTimeSlowly(t);
}

int naturalCompare(const QString& a, const QString& b)
{
    const QCollator collator;
    return naturalWalk(a, b, [&](qsizetype i, qsizetype j) { return collateChars(collator, a[i], b[j]); });
}

void sortDeviceRows(QList<DeviceRow>& rows, const QString& sortKey, DeviceSortKeys* keys)
{
    const bool byTime = sortKey == QLatin1String("remain") || sortKey == QLatin1String("remainDesc");
    const bool descending = sortKey == QLatin1String("nameDesc") || sortKey == QLatin1String("remainDesc");
    const size_t n = size_t(rows.size());
    if (n < 2)
        return;
    DeviceSortKeys local;
    DeviceSortKeys& known = keys ? *keys : local;
    if (known.ids.size() != n)
        known.ids = idRanks(rows);
    if (byTime && known.times.size() != n) {
        known.times.resize(n);
        for (size_t r = 0; r < n; ++r)
            known.times[r] = parseStatusTime(rows[qsizetype(r)].status);
    }
    if (!byTime && known.names.size() != n)
        known.names = nameRanks(rows);

    // Each row's place as plain numbers: the key's group (rows without a time last), the key's rank,
    // the id's rank, then the row itself, so that an unstable sort keeps equal rows in their order.
    struct Place {
        int group = 0;
        qint64 key = 0;
        quint64 id = 0;
        size_t row = 0;
        bool operator<(const Place& o) const
        {
            return std::tie(group, key, id, row) < std::tie(o.group, o.key, o.id, o.row);
        }
    };
    std::vector<Place> places(n);
    for (size_t r = 0; r < n; ++r) {
        if (byTime) {
            const std::optional<qint64>& time = known.times[r];
            places[r].group = time ? 0 : 1;
            places[r].key = time ? (descending ? -*time : *time) : 0;
        } else {
            places[r].key = descending ? -known.names[r] : known.names[r];
        }
        places[r].id = known.ids[r];
        places[r].row = r;
    }
    std::sort(places.begin(), places.end());

    // The rows and every place known of them move together.
    const auto reorder = [&](auto& byRow) {
        if (byRow.size() != n)
            return;
        std::remove_reference_t<decltype(byRow)> sorted;
        sorted.reserve(n);
        for (const Place& place : places)
            sorted.push_back(std::move(byRow[place.row]));
        byRow = std::move(sorted);
    };
    reorder(known.ids);
    reorder(known.names);
    reorder(known.times);
    QList<DeviceRow> sorted;
    sorted.reserve(rows.size());
    for (const Place& place : places)
        sorted.append(std::move(rows[qsizetype(place.row)]));
    rows = std::move(sorted);
}
