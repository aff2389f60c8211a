// Mouse on a real window of the viewer's window system as touches: press, drag and release with the
// move throttle and the capture, the wheel swipe on its thread, the messages on control and media
// in that order, and the repetition to peers and relay while group sync is on.
#include "cast/session/cast_state.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/touch_input.h"
#include "tests/platform/win/recorder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <mutex>

using namespace kvcast;
using namespace kvtest;

namespace {

struct Sent {
    std::string channel;  // "control", "media", "relay"
    std::string text;
};

// What the sessions were handed, from any thread.
struct Sessions {
    std::mutex mutex;
    std::vector<Sent> sent;
    bool controlUp = true;
    bool mediaUp = true;
    bool relayUp = true;
    bool sync = false;
    std::vector<Hwnd> peers;
    std::int64_t now = 0;
    QSemaphore* gate = nullptr;  // when set, the wheel swipe thread waits on it at each touch

    // Builds the send hook of one channel. The flag is taken by reference, so a test that flips
    // controlUp later changes what the existing hook answers. A channel that is down returns false
    // and records nothing. The hook also captures this, so the Sessions object has to outlive it.
    std::function<bool(std::string_view)> channel(const char* name, const bool& up)
    {
        return [this, name, &up](std::string_view text) {
            // The wait comes before the lock; blocking with the mutex held would also block count
            // and take on the GUI thread. Touches sent on the GUI thread skip the gate, because
            // that thread releases it.
            if (gate && QThread::currentThread() != qApp->thread())
                gate->acquire();
            std::lock_guard lock(mutex);
            if (!up)
                return false;
            sent.push_back({name, std::string(text)});
            return true;
        };
    }
    TouchHooks hooks()
    {
        return {.sendControl = channel("control", controlUp),
                .sendMedia = channel("media", mediaUp),
                .sendRelay = channel("relay", relayUp),
                .groupSync = [this] { return sync; },
                .livePeers = [this] { return peers; },
                .nowMicros = [this] { return now; }};
    }
    std::vector<Sent> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(sent, {});
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return int(sent.size());
    }
};

QJsonObject parsed(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning("not a JSON object: %s", text.c_str());
    return doc.object();
}

// A touch as sent: the exact compact text, which must also parse to the same fields.
void verifyTouch(const Sent& sent, const char* channel, const char* action, int x, int y)
{
    QCOMPARE(sent.channel, std::string(channel));
    const QJsonObject message = parsed(sent.text);
    QCOMPARE(message.value("action").toString(), QString(action));
    const QJsonObject body = message.value("body").toObject();
    // The default of -1 keeps a missing field from passing as 0.
    QCOMPARE(body.value("x").toInt(-1), x);
    QCOMPARE(body.value("y").toInt(-1), y);
    QCOMPARE(body.value("finger").toInt(-1), 0);
    const std::string expected = std::string("{\"action\":\"") + action + "\",\"body\":{\"x\":" + std::to_string(x)
        + ",\"y\":" + std::to_string(y) + ",\"finger\":0}}";
    QCOMPARE(sent.text, expected);
}

// The same touch on control, then on media.
void verifyBoth(const std::vector<Sent>& sent, std::size_t at, const char* action, int x, int y)
{
    // The index at is that of the control message, and the media one follows it, so the next touch
    // starts at + 2. A failed check leaves only this helper and not the calling test; the size is
    // checked first to keep the indexing below in range.
    QVERIFY(sent.size() >= at + 2);
    verifyTouch(sent[at], "control", action, x, y);
    verifyTouch(sent[at + 1], "media", action, x, y);
}

std::atomic<bool> viewerRunning{true};

}  // namespace

// Gives each test a new TouchInput and a new video window, both made by init. Touches from button
// and move messages are in sessions as soon as sendMessage returns. Wheel swipes come from another
// thread and have to be awaited with QTRY checks. The sessions member is declared before input, so
// it is destroyed after it.
class tst_TouchInput : public QObject {
    Q_OBJECT

    Sessions sessions;
    std::unique_ptr<TouchInput> input;
    Hwnd video = 0;
    std::string videoClass;

    // A window standing in for the video child, its procedure handing mouse messages to the input.
    Hwnd makeVideo(int width, int height)
    {
        // A popup without a frame has a client area of exactly this size, which the expected
        // coordinates depend on. The origin at (100, 100) makes screen and client coordinates
        // differ, so the wheel tests notice when they are mixed up.
        return createWindow(0, videoClass, "video", WS_POPUP | WS_VISIBLE, 100, 100, width, height, 0, 0, nullptr);
    }

private slots:
    void initTestCase()
    {
        WindowClass cls;
        cls.name = "KvTestTouchVideo";
        cls.background = ClassBackground::Black;
        // The class is registered once, but the procedure reads input at each message and so
        // serves the TouchInput of whichever test is running.
        cls.proc = [this](Hwnd h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (input && input->handleMouseMessage(h, m, w, l))
                return 0;
            return defWindowProc(h, m, w, l);
        };
        QVERIFY(registerClass(cls));
        videoClass = cls.name;
    }

    void init()
    {
        // Drops leftovers: wheelNotchDuringSwipeDropped ends with a swipe that it counts but does
        // not take.
        sessions.take();
        sessions.controlUp = sessions.mediaUp = sessions.relayUp = true;
        sessions.sync = false;
        sessions.peers.clear();
        sessions.now = 1'000'000;
        sessions.gate = nullptr;
        viewerRunning = true;
        // The touch space and the landscape flag live outside the fixture, and reportedTouchSpace
        // and edgesOfTheChild change them, so they are set again for each test.
        touchSpaceWidth = 750;
        touchSpaceHeight = 1334;
        castWindowState().geometry.landscape = false;
        input = std::make_unique<TouchInput>(viewerRunning, sessions.hooks());
        video = makeVideo(333, 594);
        QVERIFY(video);
    }

    void cleanup()
    {
        // A swipe thread still calls the hooks of this input, so it has to finish before the
        // window and the input go away.
        if (input)
            QTRY_VERIFY(!input->wheelSwipeBusy());
        destroyWindow(video);
        input.reset();
    }

    void pressDragRelease()
    {
        sendMessage(video, WM_LBUTTONDOWN, MK_LBUTTON, packPoint(0, 0));
        QCOMPARE(getCapture(), video);
        QVERIFY(input->fingerDown());

        // The first move goes out at once; then one per 16 ms, the rest dropped.
        const std::pair<std::int64_t, bool> moves[] = {{1'000'000, true}, {1'010'000, false}, {1'015'999, false},
                                                       {1'016'000, true}, {1'031'999, false}, {1'032'000, true}};
        // Six moves at x 10 to 60. The throttle counts from the last move that was sent: 1'016'000
        // passes, being 16'000 after 1'000'000, although a dropped move came just before it. The
        // press at the same clock value does not hold back the first move.
        int x = 0;
        for (const auto& [at, _] : moves) {
            sessions.now = at;
            x += 10;
            sendMessage(video, WM_MOUSEMOVE, MK_LBUTTON, packPoint(x, 297));
        }
        // Without the button held (a release outside the viewer) moves are not touches.
        sendMessage(video, WM_MOUSEMOVE, 0, packPoint(200, 200));
        // Captured: the release beyond the child is clamped to the screen's edge.
        sendMessage(video, WM_LBUTTONUP, 0, packPoint(400, 700));
        QCOMPARE(getCapture(), Hwnd(0));
        QVERIFY(!input->fingerDown());

        const std::vector<Sent> sent = sessions.take();
        // The press, three moves and the release, each on two channels. On a child 333 wide, x 10
        // becomes 10 * 750 / 333 = 22 after truncation, and y 297 becomes 297 * 1334 / 594 = 667.
        QCOMPARE(sent.size(), std::size_t(10));
        verifyBoth(sent, 0, "touch/down", 0, 0);
        verifyBoth(sent, 2, "touch/move", 22, 667);  // x 10
        verifyBoth(sent, 4, "touch/move", 90, 667);  // x 40
        verifyBoth(sent, 6, "touch/move", 135, 667);  // x 60
        verifyBoth(sent, 8, "touch/up", 749, 1333);

        // Moves after the release are not touches.
        sessions.now += 100'000;
        // The clock was moved on first, so the throttle cannot be what suppresses this move.
        sendMessage(video, WM_MOUSEMOVE, MK_LBUTTON, packPoint(5, 5));
        QCOMPARE(sessions.count(), 0);
    }

    void edgesOfTheChild_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("py");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("portrait last pixel") << false << 332 << 593 << 747 << 1331;
        // In landscape the device's x runs up the child: py 0 gives 330 * 750 / 330 = 750, clamped
        // to 749, and py 329 gives 1 * 750 / 330 = 2. The device's y follows px, so 596 * 1334 /
        // 597 = 1331.
        QTest::newRow("landscape top-left") << true << 0 << 0 << 749 << 0;
        QTest::newRow("landscape bottom-right") << true << 596 << 329 << 2 << 1331;
    }

    void edgesOfTheChild()
    {
        QFETCH(bool, landscape);
        QFETCH(int, px);
        QFETCH(int, py);
        QFETCH(int, x);
        QFETCH(int, y);
        if (landscape) {
            destroyWindow(video);
            castWindowState().geometry.landscape = true;
            video = makeVideo(597, 330);  // the child of the initial window turned
        }
        sendMessage(video, WM_LBUTTONDOWN, MK_LBUTTON, packPoint(px, py));
        sendMessage(video, WM_LBUTTONUP, 0, packPoint(px, py));
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(4));
        verifyBoth(sent, 0, "touch/down", x, y);
        verifyBoth(sent, 2, "touch/up", x, y);
    }

    void reportedTouchSpace()
    {
        // Changed after init built the TouchInput, so the test also shows that the size is read at
        // the touch. Then 166 * 1170 / 333 = 583 and 297 * 2532 / 594 = 1266.
        touchSpaceWidth = 1170;
        touchSpaceHeight = 2532;
        sendMessage(video, WM_LBUTTONDOWN, MK_LBUTTON, packPoint(166, 297));
        sendMessage(video, WM_LBUTTONUP, 0, packPoint(166, 297));
        const std::vector<Sent> sent = sessions.take();
        verifyBoth(sent, 0, "touch/down", 583, 1266);
    }

    void disconnectedSessionsAreSkipped()
    {
        sessions.controlUp = false;
        sendMessage(video, WM_LBUTTONDOWN, MK_LBUTTON, packPoint(0, 0));
        sessions.controlUp = true;
        sessions.mediaUp = false;
        sendMessage(video, WM_LBUTTONUP, 0, packPoint(0, 0));
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(2));
        verifyTouch(sent[0], "media", "touch/down", 0, 0);
        verifyTouch(sent[1], "control", "touch/up", 0, 0);
    }

    void releaseWithoutPress()
    {
        // A press elsewhere released over the video still lifts the finger on the device.
        sendMessage(video, WM_LBUTTONUP, 0, packPoint(0, 593));
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(2));
        verifyBoth(sent, 0, "touch/up", 0, 1331);
    }

    void fingerLiftAtStop()
    {
        sendMessage(video, WM_LBUTTONDOWN, MK_LBUTTON, packPoint(10, 10));
        // Returns true once and clears the state in the same call, so a second caller does not
        // lift the finger again. It sends nothing itself: the two messages counted below are the
        // press.
        QVERIFY(input->takeFingerDown());
        QVERIFY(!input->takeFingerDown());
        QVERIFY(!input->fingerDown());
        // With the finger lifted by the stop, a later drag sends no moves.
        sendMessage(video, WM_MOUSEMOVE, MK_LBUTTON, packPoint(20, 20));
        QCOMPARE(sessions.take().size(), std::size_t(2));
        releaseCapture();
    }

    void wheelSwipe_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("toY");
        // The swipe starts at y 667 and one notch is 8 % of the height: 106.72, cut to 106, ends
        // at 773 or 561. Three notches are cut after the multiplication, 320.16 to 320, hence 987
        // and not 985.
        QTest::newRow("one notch away: down the screen") << 120 << 773;
        QTest::newRow("one notch towards: up the screen") << -120 << 561;
        QTest::newRow("three notches") << 360 << 987;
    }

    void wheelSwipe()
    {
        QFETCH(int, delta);
        QFETCH(int, toY);
        const QPoint screen = toGlobal(video, 100, 297);  // (225, 667) on the device
        // The delta is the signed high word of wParam. Going through 16 bits turns -120 into 65416
        // without setting bits above the word.
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(0, std::uint16_t(std::int16_t(delta))),
                    packPoint(screen.x(), screen.y()));
        // Down, two moves and up on two channels make eight messages. The busy flag is awaited
        // separately, because the last message is recorded before the thread is done.
        QTRY_COMPARE(sessions.count(), 8);
        QTRY_VERIFY(!input->wheelSwipeBusy());
        const std::vector<Sent> sent = sessions.take();
        verifyBoth(sent, 0, "touch/down", 225, 667);
        verifyBoth(sent, 2, "touch/move", 225, (667 + toY) / 2);
        verifyBoth(sent, 4, "touch/move", 225, toY);
        verifyBoth(sent, 6, "touch/up", 225, toY);
    }

    void wheelIgnored()
    {
        const QPoint screen = toGlobal(video, 100, 297);
        // A zero delta, and any wheel while a finger is down.
        sendMessage(video, WM_MOUSEWHEEL, 0, packPoint(screen.x(), screen.y()));
        sendMessage(video, WM_LBUTTONDOWN, MK_LBUTTON, packPoint(100, 297));
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(MK_LBUTTON, 120), packPoint(screen.x(), screen.y()));
        QVERIFY(!input->wheelSwipeBusy());
        sendMessage(video, WM_LBUTTONUP, 0, packPoint(100, 297));
        // At the bottom edge a notch away has nowhere to go.
        const QPoint bottom = toGlobal(video, 100, 593 + 40);
        // The point 40 pixels below the last row is clamped to y 1333. Row 593 itself would map to
        // 1331 and leave two units to swipe.
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(0, 120), packPoint(bottom.x(), bottom.y()));
        QVERIFY(!input->wheelSwipeBusy());
        QCOMPARE(sessions.take().size(), std::size_t(4));
    }

    void wheelNotchDuringSwipeDropped()
    {
        QSemaphore gate;
        // With no permits yet, the swipe thread stops at its first message, so the swipe is
        // certain to be running when the second notch arrives.
        sessions.gate = &gate;
        const QPoint screen = toGlobal(video, 100, 297);
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(0, 120), packPoint(screen.x(), screen.y()));
        QVERIFY(input->wheelSwipeBusy());
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(0, std::uint16_t(-120)), packPoint(screen.x(), screen.y()));
        gate.release(1000);
        QTRY_VERIFY(!input->wheelSwipeBusy());
        // The semaphore is local to the test, so the pointer is cleared before it goes, and only
        // once the thread no longer waits on it.
        sessions.gate = nullptr;
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(8));
        verifyBoth(sent, 6, "touch/up", 225, 773);
        // Once it is over the next notch swipes again.
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(0, std::uint16_t(-120)), packPoint(screen.x(), screen.y()));
        QTRY_COMPARE(sessions.count(), 8);
    }

    void wheelSwipeStopsWithTheViewer()
    {
        QSemaphore gate;
        sessions.gate = &gate;
        const QPoint screen = toGlobal(video, 100, 297);
        sendMessage(video, WM_MOUSEWHEEL, makeWParam(0, 120), packPoint(screen.x(), screen.y()));
        gate.release(1);  // the down goes out; the viewer stops before the first move
        // One permit covers only the control copy of the down; the thread then waits with the
        // media copy. That copy still goes out after the flag is cleared, which makes two
        // messages, and no move or up follows.
        QTRY_COMPARE(sessions.count(), 1);
        viewerRunning = false;
        gate.release(1000);
        QTRY_VERIFY(!input->wheelSwipeBusy());
        sessions.gate = nullptr;
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(2));
        verifyBoth(sent, 0, "touch/down", 225, 667);
    }

    void groupSyncRepeatsLocalTouches()
    {
        auto peer = std::make_shared<Recorder>();
        const Hwnd peerWindow =
            createWindow(0, registerRecorderClass(peer), "peer", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr);
        QVERIFY(peerWindow);
        sessions.sync = true;
        sessions.peers = {peerWindow};
        input->sendTouch("touch/down", 375, 667);
        input->sendTouch("touch/move", 747, 1331);
        input->sendTouch("touch/up", 0, 1333);

        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(9));
        const char* types[] = {"down", "move", "up"};
        // A relative position is the coordinate divided by the size, with five decimals: 747 / 750
        // = 0.99600 and 1331 / 1334 = 0.99775.
        const char* rel[][2] = {{"0.50000", "0.50000"}, {"0.99600", "0.99775"}, {"0.00000", "0.99925"}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(sent[3 * i].channel, std::string("control"));
            QCOMPARE(sent[3 * i + 1].channel, std::string("media"));
            QCOMPARE(sent[3 * i + 2].channel, std::string("relay"));
            const std::string expected = std::string("{\"action\":\"group/touch\",\"body\":{\"type\":\"") + types[i]
                + "\",\"relX\":" + rel[i][0] + ",\"relY\":" + rel[i][1] + ",\"finger\":0}}";
            QCOMPARE(sent[3 * i + 2].text, expected);
            const QJsonObject body = parsed(sent[3 * i + 2].text).value("body").toObject();
            QCOMPARE(body.value("type").toString(), QString(types[i]));
        }

        QTRY_COMPARE(peer->count(WM_CAST_PEER_TOUCH), 3);
        std::vector<Msg> posted;
        for (const Msg& m : peer->log)
            if (m.message == WM_CAST_PEER_TOUCH)
                posted.push_back(m);
        // wParam is the kind: 0 down, 1 move, 2 up. In lParam the low word holds x and the high
        // word y, in ten-thousandths cut to whole numbers, so 0.99775 becomes 9977 and 0.99925
        // becomes 9992.
        QCOMPARE(posted[0].wParam, WPARAM(0));
        QCOMPARE(posted[0].lParam, LPARAM(5000 << 16 | 5000));
        QCOMPARE(posted[1].wParam, WPARAM(1));
        QCOMPARE(posted[1].lParam, LPARAM(9977 << 16 | 9960));
        QCOMPARE(posted[2].wParam, WPARAM(2));
        QCOMPARE(posted[2].lParam, LPARAM(9992 << 16 | 0));
        destroyWindow(peerWindow);
    }

    void peerTouchReplayedHereOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("packed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("down at the far corner") << 0 << quint32(10000u << 16 | 10000u) << "touch/down" << 749 << 1333;
        QTest::newRow("move at the centre") << 1 << quint32(5000u << 16 | 5000u) << "touch/move" << 375 << 667;
        QTest::newRow("up at the origin") << 2 << quint32(0) << "touch/up" << 0 << 0;
        // The x of 2500 is a quarter of 750, 187.5, and is rounded up to 188.
        QTest::newRow("unknown kind moves") << 9 << quint32(2500u) << "touch/move" << 188 << 0;
    }

    void peerTouchReplayedHereOnly()
    {
        QFETCH(int, kind);
        QFETCH(quint32, packed);
        QFETCH(QString, action);
        QFETCH(int, x);
        QFETCH(int, y);
        auto peer = std::make_shared<Recorder>();
        const Hwnd peerWindow =
            createWindow(0, registerRecorderClass(peer), "peer", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr);
        sessions.sync = true;
        sessions.peers = {peerWindow};
        // Sync is on and a peer is listed, yet the replay goes to control alone and not to media,
        // relay or peers. Windows of a group that repeated replays would keep sending each other
        // the same touch.
        input->replayPeerTouch(kind, packed);
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(1));
        verifyTouch(sent[0], "control", action.toUtf8().constData(), x, y);
        // Not repeated: a local touch afterwards reaches the peer, the replay never did.
        input->sendTouch("touch/down", 0, 0);
        // Absence cannot be awaited, so the local touch serves as a marker: posted messages arrive
        // in order, and a repeated replay would have come before it.
        QTRY_COMPARE(peer->count(WM_CAST_PEER_TOUCH), 1);
        QCOMPARE(peer->last(WM_CAST_PEER_TOUCH)->lParam, LPARAM(0));
        destroyWindow(peerWindow);
    }

    void noPeersWhenSyncIsOff()
    {
        auto peer = std::make_shared<Recorder>();
        const Hwnd peerWindow =
            createWindow(0, registerRecorderClass(peer), "peer", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr);
        // The peer is listed while sync stays off, so of the two calls below only postPeerTouch
        // reaches it, and the relay gets nothing.
        sessions.peers = {peerWindow};
        input->sendTouch("touch/down", 1, 1);
        input->postPeerTouch("up", 1.0, 1.0);  // posting alone does not depend on the flag
        QTRY_COMPARE(peer->count(WM_CAST_PEER_TOUCH), 1);
        QCOMPARE(peer->last(WM_CAST_PEER_TOUCH)->wParam, WPARAM(2));
        QCOMPARE(peer->last(WM_CAST_PEER_TOUCH)->lParam, LPARAM(10000 << 16 | 10000));
        const std::vector<Sent> sent = sessions.take();
        QCOMPARE(sent.size(), std::size_t(2));
        destroyWindow(peerWindow);
    }
};

int main(int argc, char** argv)
{
    // The send hooks ask qApp for its thread, so the application has to exist before the tests run
    // and is declared first to outlive the fixture.
    QApplication app(argc, argv);
    tst_TouchInput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_touch_input.moc"
