// A click, a drag and a wheel notch with the mouse on a real window reach kv-sim as touches on both the control
// and the media connection of real sessions, in order on each, at the device's coordinates (the
// touch space the device reported after authentication).
#include "cast/session/cast_log.h"
#include "cast/session/cast_sessions.h"
#include "cast/session/cast_state.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/touch_input.h"
#include "cast/video/framequeue.h"
#include "sim_process.h"
#include "tests/platform/win/recorder.h"

#include <QTest>

using namespace kvcast;
using namespace kvtest;

class tst_TouchSessions : public QObject {
    Q_OBJECT

    std::unique_ptr<SimProcess> sim;
    QString token;
    QString sbid;

    QJsonArray touches() { return sim->inspect(QStringLiteral("touches?sbid=%1").arg(sbid)); }

    CastConfig startStream()
    {
        const QByteArray ids = "sbid=" + sbid.toUtf8() + "&id=" + sbid.toUtf8();
        const auto r = SimProcess::post(sim->adminBase() + "/websocket/start", ids + "&player=h264",
                                        "application/x-www-form-urlencoded",
                                        {{"Authorization", "Bearer " + token.toUtf8()}, {"token", token.toUtf8()}});
        const QJsonObject data = r.json.value("data").toObject();
        CastConfig config;
        config.sbid = sbid.toStdString();
        config.mediaUrl = data.value("ws").toString().toStdString();
        config.mediaToken = data.value("token").toString().toStdString();
        config.width = 320;
        config.height = 568;
        config.bps = 600000;
        return config;
    }

private slots:
    void initTestCase()
    {
        startLogClock();
        sim = std::make_unique<SimProcess>(SimOptions{.staff = {{"ops", "pw"}}, .devices = 2});
        QVERIFY2(sim->start(), qPrintable(sim->errorString()));
        token = sim->staffToken("ops", "pw");
        const auto list = SimProcess::post(sim->adminBase() + "/ops.device.list.json", "page=1&pagesize=5",
                                           "application/x-www-form-urlencoded",
                                           {{"Authorization", "Bearer " + token.toUtf8()}, {"token", token.toUtf8()}});
        const QJsonArray devices = list.json.value("data").toObject().value("list").toArray();
        QVERIFY(!devices.isEmpty());
        sbid = QString::number(devices.first().toObject().value("devId").toInteger());
    }

    void clickDragAndWheelReachTheDevice()
    {
        std::atomic<bool> viewerRunning{true};
        FrameQueue queue(viewerRunning);
        CastSessions sessions(queue, viewerRunning, {});
        // The requested stream size until the device says otherwise.
        touchSpaceWidth = 320;
        touchSpaceHeight = 568;
        sessions.start(startStream());
        QTRY_VERIFY(sessions.controlConnected() && sessions.mediaConnected());
        QTRY_COMPARE(touchSpaceWidth.load(), 750);
        QTRY_COMPARE(touchSpaceHeight.load(), 1334);

        // Every drag step 20 ms after the last: none is throttled away.
        std::int64_t now = 0;
        TouchInput input(viewerRunning,
                         {.sendControl = [&](std::string_view t) { return sessions.sendControlText(t); },
                          .sendMedia = [&](std::string_view t) { return sessions.sendMediaText(t); },
                          .nowMicros = [&] { return now += 20000; }});
        WindowClass cls;
        cls.name = "KvTestTouchSessionsVideo";
        cls.background = ClassBackground::Black;
        cls.proc = [&input](Hwnd h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            return input.handleMouseMessage(h, m, w, l) ? 0 : defWindowProc(h, m, w, l);
        };
        QVERIFY(registerClass(cls));
        castWindowState().geometry.landscape = false;
        const Hwnd video = createWindow(0, cls.name, "video", WS_POPUP | WS_VISIBLE, 200, 100, 333, 594, 0, 0, nullptr);
        QVERIFY(video);

        // A click at the centre, then a drag from near the top-left to beyond the bottom-right.
        sendMouse(video, QEvent::MouseButtonPress, toGlobal(video, 166, 297), Qt::LeftButton, Qt::LeftButton);
        sendMouse(video, QEvent::MouseButtonRelease, toGlobal(video, 166, 297), Qt::LeftButton, Qt::NoButton);
        sendMouse(video, QEvent::MouseButtonPress, toGlobal(video, 10, 20), Qt::LeftButton, Qt::LeftButton);
        sendMouse(video, QEvent::MouseMove, toGlobal(video, 100, 200), Qt::NoButton, Qt::LeftButton);
        sendMouse(video, QEvent::MouseMove, toGlobal(video, 340, 600), Qt::NoButton, Qt::LeftButton);
        sendMouse(video, QEvent::MouseButtonRelease, toGlobal(video, 340, 600), Qt::LeftButton, Qt::NoButton);
        // One wheel notch away from the user over the centre: a swipe down the screen.
        sendWheel(video, toGlobal(video, 100, 297), 120);
        QTRY_VERIFY(!input.wheelSwipeBusy());

        struct Expected {
            const char* action;
            int x, y;
        };
        const Expected expected[] = {{"touch/down", 373, 667}, {"touch/up", 373, 667},    {"touch/down", 22, 44},
                                     {"touch/move", 225, 449}, {"touch/move", 749, 1333}, {"touch/up", 749, 1333},
                                     {"touch/down", 225, 667}, {"touch/move", 225, 720},  {"touch/move", 225, 773},
                                     {"touch/up", 225, 773}};
        QJsonArray got;
        QTRY_COMPARE((got = touches()).size(), 20);
        // Sent on control first, then media; each socket keeps its order (the two sockets keep
        // none between them, so the order is checked per connection).
        for (const QString via : {QStringLiteral("control"), QStringLiteral("media")}) {
            int step = 0;
            for (const QJsonValue& v : got) {
                const QJsonObject t = v.toObject();
                if (t.value("via").toString() != via)
                    continue;
                QVERIFY(step < 10);
                QCOMPARE(t.value("action").toString(), QString(expected[step].action));
                QCOMPARE(t.value("x").toInt(), expected[step].x);
                QCOMPARE(t.value("y").toInt(), expected[step].y);
                QCOMPARE(t.value("finger").toInt(-1), 0);
                ++step;
            }
            QCOMPARE(step, 10);
        }
        destroyWindow(video);
        sessions.stop(input.takeFingerDown());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tst_TouchSessions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_touch_sessions.moc"
