// MjpegThumbItem against kv-sim's thumbnail gateway over real sockets: live frames, the limit of 20
// streams and its queue, stalls, malformed parts, refused signatures and stills fetched again.
#include "devices/mjpeg_thumb_item.h"
#include "thumb_sim.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>

#include <memory>
#include <vector>

using kvtest::ThumbSim;

namespace {

constexpr int kTileW = 112;
constexpr int kTileH = 200;
constexpr int kColumns = 8;

}  // namespace

class TestMjpegThumbItem : public QObject {
    Q_OBJECT

    ThumbSim thumbs;
    std::unique_ptr<QQuickWindow> window;
    std::vector<std::unique_ptr<MjpegThumbItem>> items;
    QStringList ids;

    MjpegThumbItem* addItem(const QString& url)
    {
        auto item = std::make_unique<MjpegThumbItem>(window->contentItem());
        const int n = int(items.size());
        item->setPosition(QPointF((n % kColumns) * kTileW, (n / kColumns) * kTileH));
        item->setSize(QSizeF(kTileW, kTileH));
        item->setUrl(url);
        items.push_back(std::move(item));
        return items.back().get();
    }

    QImage picture(MjpegThumbItem* item) const
    {
        return window->grabWindow().copy(item->mapRectToScene(item->boundingRect()).toRect());
    }

    // Waits until the item has shown `count` different pictures.
    bool showsPictures(MjpegThumbItem* item, int count, int timeoutMs)
    {
        QList<QImage> seen;
        return QTest::qWaitFor(
            [&] {
                const QImage now = picture(item);
                if (!seen.contains(now))
                    seen << now;
                return seen.size() >= count + 1;  // the first grab may be the empty item
            },
            timeoutMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(thumbs.start(), qPrintable(thumbs.sim.errorString()));
        ids = thumbs.deviceIds(23);
        QCOMPARE(ids.size(), 23);
        window = std::make_unique<QQuickWindow>();
        window->resize(kColumns * kTileW, 3 * kTileH);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void init() { QVERIFY(thumbs.setGateway({})); }
    void cleanup() { items.clear(); }

    void streamShowsLiveFrames()
    {
        MjpegThumbItem* item = addItem(thumbs.streamUrl(ids[0]));
        QSignalSpy hasFrame(item, &MjpegThumbItem::hasFrameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(item->hasFrame(), 10000);
        QCOMPARE(hasFrame.size(), 1);
        QVERIFY(showsPictures(item, 3, 10000));
        QCOMPARE(thumbs.served(ids[0], QStringLiteral("stream"), 200), 1);
    }

    // Twenty streams run at once over one host; the rest wait in order, an inactive or destroyed
    // waiter gives up its place, and hiding a streaming item hands its slot on at once.
    void twentyStreamsThenTheQueue()
    {
        for (int i = 0; i < 23; ++i)
            addItem(thumbs.streamUrl(ids[i]));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(items.begin(), items.begin() + 20, [](auto& it) { return it->hasFrame(); }), 20000);
        QCOMPARE(thumbs.totalOpenStreams(), 20);
        for (int i = 20; i < 23; ++i) {
            QVERIFY(!items[i]->hasFrame());
            QCOMPARE(thumbs.openStreams(ids[i]), 0);
        }
        items[20]->setActive(false);
        items[21].reset();
        items[0]->setVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(items[22]->hasFrame(), 10000);
        QTRY_COMPARE(thumbs.openStreams(ids[0]), 0);
        QCOMPARE(thumbs.openStreams(ids[22]), 1);
        QCOMPARE(thumbs.served(ids[20], QStringLiteral("stream"), 200), 0);
        QCOMPARE(thumbs.totalOpenStreams(), 20);
    }

    void stalledStreamReconnects()
    {
        QVERIFY(thumbs.setGateway({{"stallAfter", 2}}));
        MjpegThumbItem* item = addItem(thumbs.streamUrl(ids[1]));
        QTRY_VERIFY_WITH_TIMEOUT(item->hasFrame(), 10000);
        // Each stream goes quiet after two parts; the item drops it after 3 s and comes back.
        QTRY_VERIFY_WITH_TIMEOUT(thumbs.served(ids[1], QStringLiteral("stream"), 200) >= 3, 20000);
        QVERIFY(thumbs.openStreams(ids[1]) <= 1);
        QVERIFY(item->hasFrame());
    }

    void malformedPartsAreSkipped()
    {
        QVERIFY(thumbs.setGateway({{"malformedEvery", 1}}));
        MjpegThumbItem* item = addItem(thumbs.streamUrl(ids[2]));
        QTRY_VERIFY_WITH_TIMEOUT(item->hasFrame(), 10000);
        QVERIFY(showsPictures(item, 3, 10000));
        QCOMPARE(thumbs.served(ids[2], QStringLiteral("stream"), 200), 1);  // never needed a reconnect
    }

    void refusedSignatureRetriesLater_data()
    {
        QTest::addColumn<QJsonObject>("gateway");
        QTest::addColumn<bool>("forge");
        QTest::addColumn<int>("status");
        QTest::newRow("expired") << QJsonObject{{"ttlSeconds", -10}} << false << 401;
        QTest::newRow("forged") << QJsonObject{} << true << 403;
    }

    void refusedSignatureRetriesLater()
    {
        QFETCH(QJsonObject, gateway);
        QFETCH(bool, forge);
        QFETCH(int, status);
        QVERIFY(thumbs.setGateway(gateway));
        QString url = thumbs.streamUrl(ids[3]);
        if (forge)
            url.replace(QStringLiteral("sig="), QStringLiteral("sig=0"));
        MjpegThumbItem* item = addItem(url);
        QTRY_COMPARE_WITH_TIMEOUT(thumbs.served(ids[3], QStringLiteral("stream"), status), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(thumbs.served(ids[3], QStringLiteral("stream"), status), 2, 12000);
        QVERIFY(!item->hasFrame());
    }

    // A single JPEG ends cleanly; the item fetches it again soon after.
    void stillIsFetchedAgain()
    {
        MjpegThumbItem* item = addItem(thumbs.stillUrl(ids[4]));
        QTRY_VERIFY_WITH_TIMEOUT(item->hasFrame(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(thumbs.served(ids[4], QStringLiteral("still"), 200) >= 3, 10000);
    }
};

QTEST_MAIN(TestMjpegThumbItem)
#include "tst_mjpeg_thumb_item.moc"
