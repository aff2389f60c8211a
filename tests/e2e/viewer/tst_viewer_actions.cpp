// The real viewer's chrome against kv-sim, with no shell: each side button and menu entry sends its
// request for this device only; the screenshot lands beside the program and is revealed; pasted
// text reaches the device's screen without a box; "安装应用" loads the three shelves and installs
// the package chosen in the viewer's own dialog; "启动应用" and "卸载应用" go through the clipboard
// prompt; rotation turns the device; the close button ends the program normally.
#include "recorded_request.h"
#include "viewer_chrome_lines.h"
#include "viewer_run.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using kvtest::menuItemLine;
using kvtest::recordedValue;
using kvtest::sideButtonLine;
using kvtest::ViewerRun;

namespace {

bool startClosable(ViewerRun& run, const QString& program = "kv-pc-cast-closable")
{
    if (!run.startSim() || !run.startViewer({}, program))
        return false;
    // Settled once the first frame shows: the window's own activation at start would close a menu
    // opened before it.
    return QTest::qWaitFor([&run] { return !run.logLines("FIRST_FRAME native").isEmpty(); }, 20000);
}

}  // namespace

class tst_ViewerActions : public QObject {
    Q_OBJECT
private slots:
    void buttonsAndMenusSendForThisDeviceOnly_data();
    void buttonsAndMenusSendForThisDeviceOnly();
    void screenshotBesideTheProgram();
    void pasteReachesTheScreenWithoutABox();
    void installFromTheViewersOwnDialog();
    void runAndUninstallThroughTheClipboardPrompt();
    void rotationTurnsTheDeviceAndCloseEndsTheProgram();
};

void tst_ViewerActions::buttonsAndMenusSendForThisDeviceOnly_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("route");
    QTest::newRow("主页") << QStringList{sideButtonLine(5)} << "device.home.json";
    QTest::newRow("多任务") << QStringList{sideButtonLine(6)} << "device.two_home.json";
    QTest::newRow("设置 / 清理后台") << QStringList{sideButtonLine(0), menuItemLine(1)} << "device.two_home.json";
    QTest::newRow("设置 / 重启云机") << QStringList{sideButtonLine(0), menuItemLine(3, 1)} << "device.reboot.json";
    QTest::newRow("设置 / 控制中心") << QStringList{sideButtonLine(0), menuItemLine(4, 1)}
                                     << "device.control_center_show.json";
}

void tst_ViewerActions::buttonsAndMenusSendForThisDeviceOnly()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, route);
    ViewerRun run;
    QVERIFY2(startClosable(run), qPrintable(run.error()));
    const qint64 since = run.requestMark();
    for (const QString& line : lines)
        run.send(line);
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests(route, since).size(), 1, 10000);
    const QJsonObject request = run.sim().requests(route, since).first().toObject();
    for (const QString& field : QStringList{"ids", "id", "sbids"})
        QCOMPARE(recordedValue(request, field), run.sbid());
    QCOMPARE(request["headers"]["user-agent"].toString(), "kv-pc-cast/0.1");
    // Nothing else went out for the action (the stream's own requests aside).
    for (const QJsonValue& r : run.sim().requests({}, since))
        QVERIFY2(r["route"].toString() == route || r["route"].toString().startsWith("websocket/"),
                 qPrintable(r["route"].toString()));
}

void tst_ViewerActions::screenshotBesideTheProgram()
{
    // The viewer runs from a copy in a folder of its own: the pictures go beside the program.
    QTemporaryDir program;
    const QString copy = program.filePath("kv-pc-cast");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/kv-pc-cast-closable", copy));
    const QString record = program.filePath("sys-record.txt");
    ViewerRun run;
    run.setViewerEnvironment("KV_SYS_RECORD", record);
    QVERIFY2(startClosable(run, copy), qPrintable(run.error()));
    run.send(sideButtonLine(0));
    run.send(menuItemLine(0));  // 截图

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(recorded.readAll()).trimmed();
    const QRegularExpression shape("^reveal " + QRegularExpression::escape(program.path() + "/截图/" + run.sbid())
                                   + R"(-\d{8}-\d{6}\.jpg$)");
    QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    const QString file = line.mid(7);
    QVERIFY(QFile::exists(file));
    QVERIFY2(run.log().contains("snap saved " + file.toUtf8() + "\n"), run.log().constData());
    QCOMPARE(run.sim().requests("screen/thumb.sign").size(), 1);
    QVERIFY(run.logLines("test box").isEmpty());
}

void tst_ViewerActions::pasteReachesTheScreenWithoutABox()
{
    ViewerRun run;
    QVERIFY2(startClosable(run), qPrintable(run.error()));
    run.send("clip 粘贴 a&b=c");
    run.send(sideButtonLine(4));
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().inspect("screen?sbid=" + run.sbid()).at(0)["pastedText"].toString(),
                              "粘贴 a&b=c", 10000);
    QTRY_VERIFY(run.log().contains("paste http 200 "));
    // The next box is the empty clipboard's: the good paste showed none.
    run.send("clip ");
    run.send("answer ok");
    run.send(sideButtonLine(4));
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("test box").isEmpty(), 10000);
    QCOMPARE(run.logLines("test box").first(), QByteArray("test box 粘贴到云机|剪贴板为空，请先复制要粘贴的文字"));
    QCOMPARE(run.sim().requests("device.paste.json").size(), 1);
}

void tst_ViewerActions::installFromTheViewersOwnDialog()
{
    ViewerRun run;
    QVERIFY2(startClosable(run), qPrintable(run.error()));
    run.send(sideButtonLine(1));
    run.send(menuItemLine(0));  // 安装应用
    run.send("pick 2");  // 基础插件, a plug-in of the base shelf
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests("device.install_plugin.json").size(), 1, 10000);
    QStringList shelves;
    for (const QJsonValue& r : run.sim().requests("pkgs/list.json"))
        shelves << recordedValue(r.toObject(), "shelf");
    QCOMPARE(shelves, QStringList({"public", "base", "mine"}));
    const QJsonObject install = run.sim().requests("device.install_plugin.json").first().toObject();
    QCOMPARE(recordedValue(install, "objectKey"), "pkgs/base/core-helper.plug");
    QCOMPARE(recordedValue(install, "ids"), run.sbid());

    run.send(sideButtonLine(1));
    run.send(menuItemLine(0));
    run.send("pick 0");  // 微信分身, an ipa
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests("device.install_app.json").size(), 1, 10000);
    QCOMPARE(recordedValue(run.sim().requests("device.install_app.json").first().toObject(), "Key"),
             "pkgs/public/wechat-clone.ipa");
    QVERIFY(run.logLines("test box").isEmpty());
}

void tst_ViewerActions::runAndUninstallThroughTheClipboardPrompt()
{
    ViewerRun run;
    QVERIFY2(startClosable(run), qPrintable(run.error()));
    run.send("clip \tcom.example.notes ");
    run.send("answer ok");
    run.send(sideButtonLine(1));
    run.send(menuItemLine(1));  // 启动应用
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests("device.run_app.json").size(), 1, 10000);
    QCOMPARE(recordedValue(run.sim().requests("device.run_app.json").first().toObject(), "bundleid"),
             "com.example.notes");
    QVERIFY(run.logLines("test box 启动应用|请先复制 Bundle ID / 包名到剪贴板").size() == 1);

    run.send("answer cancel");
    run.send(sideButtonLine(1));
    run.send(menuItemLine(2));  // 卸载应用, cancelled
    QTRY_COMPARE_WITH_TIMEOUT(run.logLines("test box 卸载应用|").size(), 1, 10000);
    run.send("answer ok");
    run.send(sideButtonLine(1));
    run.send(menuItemLine(2));
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests("device.uninstall_app.json").size(), 1, 10000);
    QCOMPARE(run.logLines("test box 卸载应用|").size(), 2);
}

void tst_ViewerActions::rotationTurnsTheDeviceAndCloseEndsTheProgram()
{
    ViewerRun run;
    QVERIFY2(startClosable(run), qPrintable(run.error()));
    run.send(sideButtonLine(3));
    QTRY_VERIFY_WITH_TIMEOUT(run.log().contains("rotate land=1 view=604x340 pw=340"), 10000);
    // In landscape (W 604, H 340, c 44: pitch 40, gap 10) the rotation button spans 204 to 234.
    run.send(QStringLiteral("chrome %1 %2").arg(604 + 25).arg(219));
    QTRY_VERIFY_WITH_TIMEOUT(run.log().contains("rotate land=0 view=340x604 pw=340"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests("device.lock_orientation.json").size(), 1, 10000);
    QStringList routes;
    for (const QJsonValue& r : run.sim().requests())
        if (r["route"].toString().contains("orientation")) {
            routes << r["route"].toString();
            QCOMPARE(recordedValue(r.toObject(), "ids"), run.sbid());
        }
    QCOMPARE(routes, QStringList({"device.unlock_orientation.json", "device.lock_orientation.json"}));

    // The close button: the window goes and the program ends normally.
    run.send("chrome 372 18");
    QVERIFY(run.viewer().waitForFinished(20000));
    QCOMPARE(run.viewer().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.viewer().exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_ViewerActions)
#include "tst_viewer_actions.moc"
