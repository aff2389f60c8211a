// bench-sync: three viewers in window sync and in a group-control room with two followers. Each tap
// in the first viewer reaches kv-sim on its own connection (the direct touch), on the other two
// viewers' control connections (repeated by the peers) and on the two followers (repeated through
// the relay); kv-sim time-stamps every arrival. Prints the extra delay of the repeated touches over
// the direct one, median and 99th percentile, and both as a share of a 30 fps frame interval.
//
//   bench-sync [--touches N]
#include "cast_group.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr double kFrameIntervalMs = 1000.0 / 30.0;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void report(const char* path, const std::vector<double>& extraMs)
{
    const double median = percentile(extraMs, 0.5), p99 = percentile(extraMs, 0.99);
    std::printf("%-28s n=%4zu  extra median %6.3f ms  p99 %6.3f ms  | /frame: median %.3f (target <= 0.1)  p99 %.3f "
                "(target <= 0.5)\n",
                path, extraMs.size(), median, p99, median / kFrameIntervalMs, p99 / kFrameIntervalMs);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    int touches = 200;
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--touches")); at >= 0)
        touches = std::max(1, args.value(at + 1).toInt());

    kvtest::CastGroup group;
    if (!group.start()) {
        std::fprintf(stderr, "bench-sync: %s\n", qPrintable(group.error()));
        return 1;
    }
    const QString tapped = group.device(0);
    const QStringList peers{group.device(1), group.device(2)};
    const QStringList followers{group.device(3), group.device(4)};
    if (!group.open(QStringList{tapped} + peers)) {
        std::fprintf(stderr, "bench-sync: the viewers did not start\n");
        return 1;
    }
    group.select(followers);
    group.app().toggleSync();
    for (const QString& id : QStringList{tapped} + peers)
        if (!group.waitLog(id, "relay connected", 1, 20000)) {
            std::fprintf(stderr, "bench-sync: %s did not join the room\n", qPrintable(id));
            return 1;
        }
    // Let the repeats of the start-up broadcasts settle: each one hands the relay over again.
    QTest::qWait(2500);

    std::vector<double> peerExtra, relayExtra;
    for (int i = 0; i < touches; ++i) {
        const qint64 mark = group.touchMark();
        group.say(tapped, QStringLiteral("tap %1 %2").arg(60 + i % 200).arg(120 + i % 300));
        QJsonArray got;
        // down and up: twice on the tapped device (control and media), once on each of the others
        if (!QTest::qWaitFor([&] { return (got = group.touchesSince(mark)).size() >= 2 * (2 + 4); }, 5000)) {
            std::fprintf(stderr, "bench-sync: touch %d reached %lld records only\n", i,
                         static_cast<long long>(got.size()));
            return 1;
        }
        for (const char* action : {"touch/down", "touch/up"}) {
            std::map<QString, qint64> first;  // device -> earliest arrival of the action
            for (const QJsonValue& value : got) {
                const QJsonObject touch = value.toObject();
                if (touch.value(QStringLiteral("action")).toString() != QLatin1String(action))
                    continue;
                const QString sbid = touch.value(QStringLiteral("sbid")).toString();
                const qint64 at = touch.value(QStringLiteral("atUs")).toInteger();
                if (!first.count(sbid) || at < first[sbid])
                    first[sbid] = at;
            }
            if (!first.count(tapped))
                continue;
            const qint64 base = first[tapped];
            for (const QString& id : peers)
                if (first.count(id))
                    peerExtra.push_back(double(first[id] - base) / 1000.0);
            for (const QString& id : followers)
                if (first.count(id))
                    relayExtra.push_back(double(first[id] - base) / 1000.0);
        }
    }
    std::printf(
        "bench-sync: %d taps in one of three synced viewers, a room with two followers, kv-sim's arrival stamps\n",
        touches);
    report("peer viewers (control)", peerExtra);
    report("followers (relay)", relayExtra);
    group.closeAll();
    return 0;
}
