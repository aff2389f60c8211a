// When decoding results call for a wash, and the figures of the statistics box.
#include "cast/video/decoderate.h"
#include "cast/video/washtrigger.h"

#include <QtTest>

using namespace kvcast;

// Qt Test runs each slot once per row of its _data partner. Every row builds a fresh WashTrigger
// or DecodeRate, so no counts carry over between rows.
class tst_ResyncRules : public QObject {
    Q_OBJECT
private slots:
    void washTrigger_data();
    void washTrigger();
    void decodeRate_data();
    void decodeRate();
};

void tst_ResyncRules::washTrigger_data()
{
    QTest::addColumn<bool>("frameShown");
    QTest::addColumn<QString>(
        "results");  // A accepted, N nothing, S stalled, R rejected, I rejected IDR, D device lost
    // Reasons are joined without a separator: "--stall--stall" means washes after the third and
    // sixth results only.
    QTest::addColumn<QString>("washes");  // the reason after each result, "-" for none

    QTest::newRow("stall, success, stall, stall") << true << "SASS"
                                                  << "----";
    QTest::newRow("three stalls, then three more") << true << "SSSSSS"
                                                   << "--stall--stall";
    QTest::newRow("three rejections") << true << "RRR"
                                      << "--send_packet";
    QTest::newRow("before the first frame only idrs count") << false << "RRRRIRIRI"
                                                            << "--------send_packet";
    // Without the reset, the last S would be the third stall and ask for a wash.
    QTest::newRow("a rejection resets the stalls") << true << "SSRS"
                                                   << "----";
    QTest::newRow("a stall keeps the rejections") << true << "RRSR"
                                                  << "---send_packet";
    // The S after the first D would be the third stall if the count survived the device loss.
    QTest::newRow("a lost device at once, resetting both") << true << "SSDSRRD"
                                                           << "--device---device";
    QTest::newRow("nothing to do changes nothing") << true << "SSNS"
                                                   << "---stall";
}

void tst_ResyncRules::washTrigger()
{
    QFETCH(bool, frameShown);
    QFETCH(QString, results);
    QFETCH(QString, washes);

    WashTrigger trigger;
    QString got;
    for (const QChar code : results) {
        DecodeResult result = DecodeResult::Accepted;
        switch (code.toLatin1()) {
        case 'N':
            result = DecodeResult::NothingToDo;
            break;
        case 'S':
            result = DecodeResult::Stalled;
            break;
        case 'R':
        case 'I':
            result = DecodeResult::Rejected;
            break;
        case 'D':
            result = DecodeResult::DeviceLost;
            break;
        // 'A' lands here and keeps the initial Accepted; so would a mistyped letter.
        default:
            break;
        }
        const std::string_view reason = trigger.onResult(result, frameShown, code == QLatin1Char('I'));
        // A string_view need not end in a null, so the size is passed along.
        got += reason.empty() ? QStringLiteral("-") : QString::fromLatin1(reason.data(), qsizetype(reason.size()));
    }
    QCOMPARE(got, washes);
}

void tst_ResyncRules::decodeRate_data()
{
    QTest::addColumn<QList<qint64>>("times");  // of decoded packets; a negative time: a check with none
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("windowsClosed");

    QTest::newRow("one packet") << QList<qint64>{5000000} << 0 << 0 << 0;
    // Times are in microseconds and the gap is cut to whole milliseconds: 5045500 - 5040000 = 5500
    // gives 5.
    QTest::newRow("the gap of the last two") << QList<qint64>{5000000, 5040000, 5045500} << 5 << 0 << 0;
    QList<qint64> thirtyASecond;
    // The last of these 31 packets comes at 6000020, just over a second after the first. It closes
    // the window and is counted in it, hence 31.
    for (int k = 0; k <= 30; ++k)
        thirtyASecond.append(5000000 + k * 33334);
    QTest::newRow("thirty a second") << thirtyASecond << 33 << 31 << 1;
    QTest::newRow("a window just under a second stays open") << QList<qint64>{5000000, 5999999} << 999 << 0 << 0;
    // The rate is the closed window's packet count, not divided by its length: two packets over
    // two seconds read 2.
    QTest::newRow("a two-second stall") << QList<qint64>{5000000, 7000000, 7010000} << 10 << 2 << 1;
    // An idle check does not open a window; only a packet does.
    QTest::newRow("no packet yet: no window") << QList<qint64>{-5000000, -7000000} << 0 << 0 << 0;
    QTest::newRow("a check inside the second keeps the rate")
        << QList<qint64>{5000000, 5040000, 6000001, -6500000} << 960 << 3 << 1;
    QTest::newRow("the second a stall starts in counts its packets")
        << QList<qint64>{5000000, 5040000, -6000000, -6000001} << 960 << 2 << 1;
    // The first check closes a window holding two packets, the second an empty one. The age is
    // 7000002 - 5040000, so 1960 ms.
    QTest::newRow("a second without a packet reads 0, the gap the picture's age")
        << QList<qint64>{5000000, 5040000, -6000001, -7000002} << 1960 << 0 << 2;
    // The age would be 194960 ms here; it is capped at 99999.
    QTest::newRow("the age stops at five digits")
        << QList<qint64>{5000000, 5040000, -6000001, -200000000} << 99999 << 0 << 2;
    // The third window began at the idle check at 7000002, so the packet at 8000003 closes it with
    // two packets.
    QTest::newRow("packets again after the stall")
        << QList<qint64>{5000000, 5040000, -6000001, -7000002, 7500000, 8000003} << 500 << 2 << 3;
}

void tst_ResyncRules::decodeRate()
{
    QFETCH(QList<qint64>, times);
    QFETCH(int, gapMs);
    QFETCH(int, fps);
    QFETCH(int, windowsClosed);

    DecodeRate rate;
    int closed = 0;
    // The sign only picks the call; the idle check gets the time as a positive value.
    for (const qint64 t : times)
        closed += (t < 0 ? rate.onIdle(-t) : rate.onAccepted(t)) ? 1 : 0;
    QCOMPARE(rate.gapMs(), gapMs);
    QCOMPARE(rate.fps(), fps);
    QCOMPARE(closed, windowsClosed);
}

QTEST_GUILESS_MAIN(tst_ResyncRules)
#include "tst_resyncrules.moc"
