/*
 * Checks how device rows are put in order, from the parts up to the whole. parseStatusTime turns a
 * status text into seconds and naturalCompare orders two names; sortDeviceRows is then run on
 * small hand-made lists by name and by remaining time. A last test sorts random names and checks
 * neighbouring rows against naturalCompare and the id tie-break, so the sort and the comparison
 * cannot drift apart. The tests share the default locale set in initTestCase, which has to be in
 * place before text is collated.
 */
#include "devices/device_sort.h"

#include "device_fixture.h"

#include <QCollator>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTest>

namespace {

QStringList idsOf(const QList<DeviceRow>& rows)
{
    QStringList ids;
    for (const DeviceRow& r : rows)
        ids.append(r.deviceId);
    return ids;
}

DeviceRow withStatus(const QString& id, const QString& status)
{
    DeviceRow r = deviceRow(id);
    r.status = status;
    return r;
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its size.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

class TstDeviceSort : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void statusTime_data();
    void statusTime();
    void natural_data();
    void natural();
    void byName_data();
    void byName();
    void byRemain_data();
    void byRemain();
    void sortAgreesWithNaturalCompare_data();
    void sortAgreesWithNaturalCompare();
};

// The C locale collates by code point, which would hide any difference from real collation.
void TstDeviceSort::initTestCase()
{
    // Qt Test calls initTestCase before the first test function. The default QCollator in the last
    // test takes its rules from this locale too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void TstDeviceSort::statusTime_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QDateTime>("when");  // invalid: no date
    // Built in local time, and the expected seconds come from it. The row ending in Z expects the
    // same moment as the row without it, so the zone text is ignored and the clock time is read as
    // local.
    const QDateTime march(QDate(2025, 3, 15), QTime(10, 30, 0));
    QTest::newRow("iso") << "2025-03-15T10:30:00" << march;
    QTest::newRow("iso with trailing zone text") << "2025-03-15T10:30:00.000Z" << march;
    QTest::newRow("space separated") << "2025-03-15 10:30:00" << march;
    QTest::newRow("trimmed first") << "  2025-03-15 10:30:00 到期" << march;
    QTest::newRow("bare date") << "2024-12-31" << QDateTime(QDate(2024, 12, 31), QTime(0, 0));
    QTest::newRow("date then words") << "2024-12-31 到期" << QDateTime(QDate(2024, 12, 31), QTime(0, 0));
    QTest::newRow("hyphen") << " - " << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("label") << "空闲" << QDateTime();
    QTest::newRow("impossible date") << "2025-13-40" << QDateTime();
    // A day that does not exist gives no time at all, even with a valid clock time after it. An
    // invalid clock time after a good date, two rows down, only falls back to midnight.
    QTest::newRow("impossible day with a time") << "2025-02-30 10:00:00" << QDateTime();
    QTest::newRow("hour 24 is the next midnight")
        << "2025-03-15 24:00:00" << QDateTime(QDate(2025, 3, 16), QTime(0, 0));
    QTest::newRow("time out of range leaves the date")
        << "2025-03-15 10:30:60" << QDateTime(QDate(2025, 3, 15), QTime(0, 0));
    QTest::newRow("full-width digits") << "２０２５-03-15 10:30:00" << QDateTime();
}

void TstDeviceSort::statusTime()
{
    QFETCH(QString, status);
    QFETCH(QDateTime, when);
    const std::optional<qint64> secs = parseStatusTime(status);
    // An invalid expected date stands for "no result", so presence is compared first and the
    // seconds only when there are some.
    QCOMPARE(secs.has_value(), when.isValid());
    if (secs)
        QCOMPARE(*secs, when.toSecsSinceEpoch());
}

void TstDeviceSort::natural_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("numbers by value") << "dev2"
                                      << "dev10" << -1;
    QTest::newRow("case ignored") << "Dev-a"
                                  << "dev-A" << 0;
    // Names can be equal here without being the same text, which is why the sort needs the id to
    // decide between them.
    QTest::newRow("leading zeros ignored") << "007"
                                           << "7" << 0;
    // The runs are equally long and must be compared from the left: 1 against 2 decides, although
    // the last digits, 9 and 1, point the other way.
    QTest::newRow("equal length digits") << "a19"
                                         << "a21" << -1;
    QTest::newRow("prefix first") << "dev"
                                  << "dev1" << -1;
    QTest::newRow("longer later") << "dev10b"
                                  << "dev10" << 1;
    QTest::newRow("digit against letter") << "1"
                                          << "a" << -1;
    QTest::newRow("both empty") << ""
                                << "" << 0;
    QTest::newRow("letters") << "b"
                             << "a" << 1;
}

void TstDeviceSort::natural()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(sign(naturalCompare(a, b)), order);
    // Swapping the arguments must flip the sign. A comparison that breaks this gives a sort no
    // consistent order to work with.
    QCOMPARE(sign(naturalCompare(b, a)), -order);
}

void TstDeviceSort::byName_data()
{
    QTest::addColumn<QList<DeviceRow>>("rows");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("ids");
    const QList<DeviceRow> names = {deviceRow("x10", "dev10"), deviceRow("x2", "dev2"), deviceRow("x1", "Dev1")};
    QTest::newRow("name") << names << "name" << QStringList{"x1", "x2", "x10"};
    QTest::newRow("nameDesc") << names << "nameDesc" << QStringList{"x10", "x2", "x1"};
    // Keys are case-sensitive: "Name" is not "name", and an unknown key falls back to ascending
    // names.
    QTest::newRow("unknown key sorts by name") << names << "Name" << QStringList{"x1", "x2", "x10"};
    const QList<DeviceRow> twins = {deviceRow("b", "same"), deviceRow("c", "other"), deviceRow("a", "same")};
    QTest::newRow("equal names by id") << twins << "name" << QStringList{"c", "a", "b"};
    // Descending order turns round the names only. Reversing the ascending result c, a, b would
    // give b, a, c, but equal names keep ascending ids, so a stays before b.
    QTest::newRow("equal names by id, descending too") << twins << "nameDesc" << QStringList{"a", "b", "c"};
    QTest::newRow("007 equals 7, id decides")
        << QList<DeviceRow>{deviceRow("k2", "007"), deviceRow("k1", "7")} << "name" << QStringList{"k1", "k2"};
    // The name of m is blank, so it sorts as "m". The name of z2 is trimmed to "n". The compared
    // texts are therefore a, m, n.
    QTest::newRow("blank name sorts as its id")
        << QList<DeviceRow>{deviceRow("m", "  "), deviceRow("z1", "a"), deviceRow("z2", " n ")} << "name"
        << QStringList{"z1", "m", "z2"};
}

void TstDeviceSort::byName()
{
    QFETCH(QList<DeviceRow>, rows);
    QFETCH(QString, key);
    QFETCH(QStringList, ids);
    sortDeviceRows(rows, key);
    QCOMPARE(idsOf(rows), ids);
}

void TstDeviceSort::byRemain_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("remain") << "remain" << QStringList{"d2024", "d2025", "hyphen", "word"};
    // Rows without a date stay last in both directions and keep their order, hyphen before word.
    // Only the dated rows trade places.
    QTest::newRow("remainDesc") << "remainDesc" << QStringList{"d2025", "d2024", "hyphen", "word"};
}

void TstDeviceSort::byRemain()
{
    QFETCH(QString, key);
    QFETCH(QStringList, ids);
    QList<DeviceRow> rows = {withStatus("word", "续费中"), withStatus("d2025", "2025-03-15 10:30:00"),
                             withStatus("hyphen", "-"), withStatus("d2024", "2024-12-31")};
    sortDeviceRows(rows, key);
    QCOMPARE(idsOf(rows), ids);
}

void TstDeviceSort::sortAgreesWithNaturalCompare_data()
{
    QTest::addColumn<QString>("alphabet");
    // Besides both letter cases, accents, blanks and punctuation, this holds two digits outside
    // ASCII, a full-width 1 and an Arabic-Indic 3.
    QTest::newRow("digits apart from other characters") << QStringLiteral("aAbB-_ .,0123456789éÉeEzZ机房设备啊１٣");
    // '²' and '½' are no digits but collate among them, which the sort's flat keys cannot express.
    QTest::newRow("characters that collate among the digits") << QStringLiteral("aA-. 0123456789²½机房");
}

// The sort ranks characters once instead of collating each comparison; it must still give the
// order that naturalCompare and the id tie-break define.
void TstDeviceSort::sortAgreesWithNaturalCompare()
{
    QFETCH(QString, alphabet);
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    QRandomGenerator gen(7);
    QList<DeviceRow> rows;
    for (int n = 0; n < 400; ++n) {
        QString name;
        // The upper bound is exclusive, so names have 1 to 6 characters. Short names from a small
        // alphabet make shared prefixes, equal names and all-blank names likely.
        const int len = gen.bounded(1, 7);
        for (int k = 0; k < len; ++k)
            name.append(alphabet[gen.bounded(alphabet.size())]);
        rows.append(deviceRow(QStringLiteral("id%1").arg(gen.bounded(1000)), name));
    }
    for (const QString& key : {QStringLiteral("name"), QStringLiteral("nameDesc")}) {
        QList<DeviceRow> sorted = rows;
        sortDeviceRows(sorted, key);
        const int direction = key == QLatin1String("name") ? 1 : -1;
        // Checking neighbours is enough as long as naturalCompare is a consistent order, and it
        // avoids comparing all pairs of 400 rows.
        for (int r = 1; r < sorted.size(); ++r) {
            // Rebuilds the text the sort goes by: the trimmed name, or the id when nothing is left
            // of it. If that rule changes in the sort, it must change here too.
            const QString a =
                sorted[r - 1].name.trimmed().isEmpty() ? sorted[r - 1].deviceId : sorted[r - 1].name.trimmed();
            const QString b = sorted[r].name.trimmed().isEmpty() ? sorted[r].deviceId : sorted[r].name.trimmed();
            // The factor lets one check serve both keys. With nameDesc, dev10 before dev2 compares
            // as 1, becomes -1 and passes.
            const int c = sign(naturalCompare(a, b)) * direction;
            QVERIFY2(c <= 0, qPrintable(QStringLiteral("%1 before %2 (%3)").arg(a, b, key)));
            // The direction is left out because ties go by ascending id under both keys. Ids are
            // drawn from 1000 values and may repeat, so equal ids have to pass as well.
            if (c == 0)
                QVERIFY(QCollator().compare(sorted[r - 1].deviceId, sorted[r].deviceId) <= 0);
        }
    }
}

QTEST_GUILESS_MAIN(TstDeviceSort)
#include "tst_device_sort.moc"
