// The viewer's own device requests against kv-sim: the command paths by role, the device-id fields,
// app and package requests, the paste and its success rule, the screenshot with its picture test,
// file name and failures, the device list's paging and the package shelves.
#include "cast/session/app_requests.h"
#include "cast/session/device_commands.h"
#include "cast/session/device_list.h"
#include "cast/session/paste_request.h"
#include "cast/session/pkg_shelf.h"
#include "cast/session/screenshot.h"
#include "recorded_request.h"
#include "sim_process.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fstream>
#include <set>

#include <sys/resource.h>

using namespace kvcast;
using kvtest::recordedFormKeys;
using kvtest::recordedValue;
using kvtest::SimProcess;

namespace {

// Encodes a plain one-colour picture in memory, so the picture tests need no image files on disk.
// The progressive flag selects the other common kind of JPEG frame for the same size.
QByteArray jpegOf(int width, int height, bool progressive = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // A buffer built without an outside array owns its bytes, and data() hands back a copy, so the
    // result outlives this function.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return buffer.data();
}

// Carries the length along with the bytes, so zero bytes inside a picture survive the change of
// type.
std::string bytes(const QByteArray& data)
{
    return data.toStdString();
}

// SOI, one frame header of the given marker for 64 x 64, padding up to 120 bytes.
std::string frameOnly(unsigned char marker)
{
    // The third byte already opens the next marker; the caller's marker byte, appended below,
    // completes it.
    std::string b{"\xFF\xD8\xFF"};
    b += char(marker);
    // The explicit length of 11 is required: the data starts with a zero byte, and the constructor
    // without a length would stop there and append nothing.
    b += std::string("\x00\x0B\x08\x00\x40\x00\x40\x01\x01\x11\x00", 11);
    // The length check refuses very short bodies (the table below has a 99-byte row), so the
    // padding makes the marker alone decide whether such a picture passes.
    b.resize(120, '\0');
    return b;
}

}  // namespace

// Runs every case against one simulator process, started once and reset between cases. Qt Test
// pairs each slot with the slot of the same name plus _data and calls it once per row. A test
// builds its settings with config(), calls the function under test, then reads the simulator's
// request log to see what was really sent. The tokens and device ids fetched at the start must
// therefore stay valid across resets, and checks on the whole log count on starting from an empty
// one.
class tst_DeviceActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commandPaths_data();
    void commandPaths();
    void commandsNeedTokenDeviceAndKnownName_data();
    void commandsNeedTokenDeviceAndKnownName();
    void deviceIdCannotAddFields();
    void appRequests_data();
    void appRequests();
    void pasteReplies_data();
    void pasteReplies();
    void pasteReachesTheScreen_data();
    void pasteReachesTheScreen();
    void pasteFailures_data();
    void pasteFailures();
    void pictureTest_data();
    void pictureTest();
    void signedUrls_data();
    void signedUrls();
    void fileNames_data();
    void fileNames();
    void screenshotSaved_data();
    void screenshotSaved();
    void screenshotFailures_data();
    void screenshotFailures();
    void screenshotShortWriteKeepsEarlierPicture();
    void deviceListPaging_data();
    void deviceListPaging();
    void deviceListFailedPage();
    void lastDevicePage_data();
    void lastDevicePage();
    void shelfEntries_data();
    void shelfEntries();
    void isIpa_data();
    void isIpa();
    void shelvesThroughSim_data();
    void shelvesThroughSim();

private:
    // Returns a fresh copy each time, so a test can blank or change a field without touching the
    // next one.
    CastConfig config(const QString& role) const;
    // Gives an empty object when nothing was recorded, so the comparisons that follow fail with a
    // readable message.
    QJsonObject lastRequest();

    // Set in initTestCase() and used without a null check everywhere else. That holds because Qt
    // Test skips the test functions when initTestCase() fails.
    std::unique_ptr<SimProcess> m_sim;
    QString m_staffToken, m_customerToken;
    // Each is the first device of its own role's list; deviceListPaging() relies on that when it
    // compares the first fetched id.
    QString m_staffDevice, m_customerDevice;
};

// Starts the simulator, signs in once per role and looks up one device for each. The steps depend
// on each other: the lists need the tokens, and the tokens need a running simulator.
void tst_DeviceActions::initTestCase()
{
    // 201 devices: the staff list takes two pages of 200.
    m_sim = std::make_unique<SimProcess>(
        kvtest::SimOptions{.staff = {{"ops", "pw-ops"}}, .customers = {{"alice", "pw-alice"}}, .devices = 201});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_staffToken = m_sim->staffToken("ops", "pw-ops");
    m_customerToken = m_sim->customerToken("alice", "pw-alice");
    // Checked before the lists are asked for, so a failed sign-in is reported here and not as a
    // missing device.
    QVERIFY(!m_staffToken.isEmpty() && !m_customerToken.isEmpty());
    const auto staffList = SimProcess::post(m_sim->adminBase() + "/ops.device.list.json", "page=1&pagesize=1",
                                            "application/x-www-form-urlencoded", {{"token", m_staffToken.toUtf8()}});
    // The staff list gives the id as a number while the customer list gives a string, so it is
    // turned into text for the settings. A missing field reads as 0 and becomes "0", which the
    // last check of this function looks for.
    m_staffDevice = QString::number(staffList.json["data"]["list"][0]["devId"].toInteger());
    const auto customerList = SimProcess::get(m_sim->userBase() + "/client/device_list?page=1&pagesize=1",
                                              {{"token", m_customerToken.toUtf8()}});
    m_customerDevice = customerList.json["data"][0]["sbid"].toString();
    QVERIFY(m_staffDevice != "0" && !m_customerDevice.isEmpty());
}

// Qt Test calls this before every data row, not just once per test function, so faults and
// recorded requests of one row do not reach the next.
void tst_DeviceActions::init()
{
    QVERIFY(m_sim->reset());
}

// Picks server, token and device together, because each role has its own set. A role other than
// "user" gets the staff set.
CastConfig tst_DeviceActions::config(const QString& role) const
{
    CastConfig c;
    const bool user = role == "user";
    // The added slash makes the base end in one, while the expected paths, such as /backend/home,
    // hold a single slash. The path tests thus also check that base and path are joined without
    // doubling it.
    c.apiBase = (user ? m_sim->userBase() : m_sim->adminBase()).toStdString() + "/";
    c.token = (user ? m_customerToken : m_staffToken).toStdString();
    c.sbid = (user ? m_customerDevice : m_staffDevice).toStdString();
    c.role = role.toStdString();
    return c;
}

QJsonObject tst_DeviceActions::lastRequest()
{
    // Asks the simulator for the whole log on each call, so call this after the action and keep
    // the result when several fields are needed.
    const QJsonArray all = m_sim->requests();
    return all.isEmpty() ? QJsonObject() : all.last().toObject();
}

// Staff paths have the form device.NAME.json. Customer paths have the form client/NAME, except
// home and two_home, which carry no prefix. Two names change on the way: clear_bg is sent as
// two_home, and control_center as control_center_show.
void tst_DeviceActions::commandPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("path");
    QTest::newRow("home, user: no prefix") << "home"
                                           << "user"
                                           << "/backend/home";
    QTest::newRow("home, staff") << "home"
                                 << "staff"
                                 << "/backend/device.home.json";
    QTest::newRow("two_home, user") << "two_home"
                                    << "user"
                                    << "/backend/two_home";
    QTest::newRow("clear_bg, user: multitasking") << "clear_bg"
                                                  << "user"
                                                  << "/backend/two_home";
    QTest::newRow("clear_bg, staff") << "clear_bg"
                                     << "staff"
                                     << "/backend/device.two_home.json";
    QTest::newRow("reconnect, user") << "reconnect"
                                     << "user"
                                     << "/backend/client/reconnect";
    QTest::newRow("reboot, staff") << "reboot"
                                   << "staff"
                                   << "/backend/device.reboot.json";
    QTest::newRow("volume_up, user") << "volume_up"
                                     << "user"
                                     << "/backend/client/volume_up";
    QTest::newRow("volume_down, staff") << "volume_down"
                                        << "staff"
                                        << "/backend/device.volume_down.json";
    QTest::newRow("lock_orientation, staff") << "lock_orientation"
                                             << "staff"
                                             << "/backend/device.lock_orientation.json";
    QTest::newRow("unlock_orientation, user") << "unlock_orientation"
                                              << "user"
                                              << "/backend/client/unlock_orientation";
    QTest::newRow("control_center, user") << "control_center"
                                          << "user"
                                          << "/backend/client/control_center_show";
    QTest::newRow("control_center, staff") << "control_center"
                                           << "staff"
                                           << "/backend/device.control_center_show.json";
}

void tst_DeviceActions::commandPaths()
{
    QFETCH(QString, name);
    QFETCH(QString, role);
    QFETCH(QString, path);
    const CastConfig c = config(role);
    QVERIFY(sendDeviceCommand(c, name.toStdString()));
    const QJsonObject request = lastRequest();
    QCOMPARE(request.value("path").toString(), path);
    QCOMPARE(request.value("method").toString(), "POST");
    // Lists compare by order and length too, so a missing, extra or reordered field fails here.
    QCOMPARE(recordedFormKeys(request), QStringList({"ids", "id", "sbids"}));
    // The same device id goes out under all three names, and each copy is checked.
    for (const QString& key : QStringList{"ids", "id", "sbids"})
        QCOMPARE(recordedValue(request, key), QString::fromStdString(c.sbid));
    const QJsonObject headers = request.value("headers").toObject();
    // The token travels twice, bare in its own header and again as a bearer authorization; both
    // are part of what is checked.
    QCOMPARE(headers.value("token").toString(), QString::fromStdString(c.token));
    QCOMPARE(headers.value("authorization").toString(), "Bearer " + QString::fromStdString(c.token));
    QCOMPARE(headers.value("user-agent").toString(), "kv-pc-cast/0.1");
}

// Each row breaks exactly one of the three conditions and keeps the other two, so a refusal can
// only come from the one named.
void tst_DeviceActions::commandsNeedTokenDeviceAndKnownName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("device");
    QTest::newRow("no token") << "home" << false << true;
    QTest::newRow("no device") << "home" << true << false;
    QTest::newRow("unknown command") << "factory_reset" << true << true;
}

void tst_DeviceActions::commandsNeedTokenDeviceAndKnownName()
{
    QFETCH(QString, name);
    QFETCH(bool, token);
    QFETCH(bool, device);
    CastConfig c = config("staff");
    if (!token)
        c.token.clear();
    if (!device)
        c.sbid.clear();
    QVERIFY(!sendDeviceCommand(c, name.toStdString()));
    // A false result alone could also follow a refused request. The empty log shows that the
    // command was turned down before anything was sent.
    QVERIFY(m_sim->requests().isEmpty());
}

void tst_DeviceActions::deviceIdCannotAddFields()
{
    CastConfig c = config("staff");
    // Sent unescaped, this id would split at its '&' in every field and the body would carry six
    // fields instead of three. Escaped, it comes back from the simulator as one value.
    c.sbid = "7&ids=1=2";
    QVERIFY(sendDeviceCommand(c, "reboot"));
    const QJsonObject request = lastRequest();
    QCOMPARE(recordedFormKeys(request), QStringList({"ids", "id", "sbids"}));
    QCOMPARE(recordedValue(request, "ids"), "7&ids=1=2");
}

void tst_DeviceActions::appRequests_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("call");  // run_app, uninstall_app, install_ipa, install_plugin
    QTest::addColumn<QString>("path");
    QTest::newRow("run, user") << "user"
                               << "run_app"
                               << "/backend/client/run_app";
    QTest::newRow("run, staff") << "staff"
                                << "run_app"
                                << "/backend/device.run_app.json";
    QTest::newRow("uninstall, user") << "user"
                                     << "uninstall_app"
                                     << "/backend/client/uninstall_app";
    // Of the actions tried here, only run_app leads to the run path; kill_app ends up at the same
    // path as uninstall_app.
    QTest::newRow("another action removes") << "staff"
                                            << "kill_app"
                                            << "/backend/device.uninstall_app.json";
    QTest::newRow("ipa, user") << "user"
                               << "install_ipa"
                               << "/backend/client/install_app";
    QTest::newRow("ipa, staff") << "staff"
                                << "install_ipa"
                                << "/backend/device.install_app.json";
    QTest::newRow("plug-in, user") << "user"
                                   << "install_plugin"
                                   << "/backend/client/install_plugin";
    QTest::newRow("plug-in, staff") << "staff"
                                    << "install_plugin"
                                    << "/backend/device.install_plugin.json";
}

// Sends one request through either the package function or the app function, then checks path,
// field names and values. The return values are not looked at: if nothing was sent, lastRequest()
// is empty and the path comparison fails.
void tst_DeviceActions::appRequests()
{
    QFETCH(QString, role);
    QFETCH(QString, call);
    QFETCH(QString, path);
    const CastConfig c = config(role);
    const bool install = call.startsWith("install_");
    // Both values hold characters with a meaning in a form body ('&', and a space or '='), so each
    // row also checks that values are escaped.
    const QString value = install ? "pkgs/mine/a b&c.ipa" : "com.example.app&x=1";
    // The prefix of the call name chooses the function, and the flag handed to installPackage()
    // separates an app package from a plug-in.
    if (install)
        installPackage(c, value.toStdString(), call == "install_ipa");
    else
        runOrUninstallApp(c, call.toStdString(), value.toStdString());
    const QJsonObject request = lastRequest();
    QCOMPARE(request.value("path").toString(), path);
    // A package key is repeated under three field names, whereas a bundle id goes out under one.
    const QStringList valueKeys = install ? QStringList{"objectKey", "object_key", "Key"} : QStringList{"bundleid"};
    QCOMPARE(recordedFormKeys(request), QStringList({"ids", "id", "sbids"}) + valueKeys);
    QCOMPARE(recordedValue(request, "sbids"), QString::fromStdString(c.sbid));
    for (const QString& key : valueKeys)
        QCOMPARE(recordedValue(request, key), value);
}

// Success needs HTTP status 200 and either code 200 or ok true in the body. The near misses guard
// against loose matching: 2001 begins with 200, trueish begins with true, and one row has "ok" and
// true in unrelated fields.
void tst_DeviceActions::pasteReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("done");
    QTest::newRow("code 200") << 200 << QByteArray(R"({"code":200,"msg":"ok"})") << true;
    QTest::newRow("code 200 after a blank") << 200 << QByteArray(R"({"code": 200})") << true;
    QTest::newRow("ok true") << 200 << QByteArray(R"({"ok":true})") << true;
    // The rule is not even-handed: a blank after the colon is accepted for code, as in the second
    // row, but not for ok.
    QTest::newRow("ok true after a blank") << 200 << QByteArray(R"({"ok": true})") << false;
    QTest::newRow("code 2001") << 200 << QByteArray(R"({"code":2001})") << false;
    QTest::newRow("code 0") << 200 << QByteArray(R"({"code":0,"msg":"ok","data":{}})") << false;
    QTest::newRow("msg ok, data true") << 200 << QByteArray(R"({"msg":"ok","data":true})") << false;
    QTest::newRow("ok trueish") << 200 << QByteArray(R"({"ok":trueish})") << false;
    QTest::newRow("status 500") << 500 << QByteArray(R"({"code":200})") << false;
    QTest::newRow("empty") << 200 << QByteArray() << false;
}

void tst_DeviceActions::pasteReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, done);
    // Works on status and body alone, so these rows send no request.
    QCOMPARE(pasteSucceeded(status, body.toStdString()), done);
}

void tst_DeviceActions::pasteReachesTheScreen_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("path");
    QTest::newRow("user") << "user"
                          << "/backend/client/paste";
    QTest::newRow("staff") << "staff"
                           << "/backend/device.paste.json";
}

void tst_DeviceActions::pasteReachesTheScreen()
{
    QFETCH(QString, role);
    QFETCH(QString, path);
    const CastConfig c = config(role);
    // Mixes form separators, a space, Chinese text and an emoji that takes four bytes in UTF-8, so
    // both a missing escape and a broken conversion would change the text.
    const QString text = "a&b=c 粘贴😀";
    const ActionOutcome outcome = pasteText(c, text.toStdString());
    QVERIFY2(outcome.ok, outcome.text.c_str());
    const QJsonObject request = lastRequest();
    QCOMPARE(request.value("path").toString(), path);
    // A paste names the third id field sbid, in the singular, unlike the sbids of the device
    // commands.
    QCOMPARE(recordedFormKeys(request), QStringList({"ids", "id", "sbid", "text"}));
    QCOMPARE(recordedValue(request, "text"), text);
    // Reads back what the simulated device shows, so the text is checked at the far end and not
    // only in the request.
    const QJsonArray screen = m_sim->inspect("screen?sbid=" + QString::fromStdString(c.sbid));
    QCOMPARE(screen.at(0)["pastedText"].toString(), text);
}

// Two kinds of failure must stay apart for the user: a reply that refuses the paste, by code or by
// HTTP status, gives the device message, and no reply at all gives the network message.
void tst_DeviceActions::pasteFailures_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("box");
    QTest::newRow("device offline") << QJsonObject{{"route", "device.paste.json"}, {"code", 2001}, {"msg", "离线"}}
                                    << false << "粘贴失败（设备可能离线）";
    QTest::newRow("http 500") << QJsonObject{{"route", "device.paste.json"}, {"status", 500}} << false
                              << "粘贴失败（设备可能离线）";
    QTest::newRow("no backend") << QJsonObject() << true << "粘贴失败（网络）";
}

void tst_DeviceActions::pasteFailures()
{
    QFETCH(QJsonObject, fault);
    QFETCH(bool, closedPort);
    QFETCH(QString, box);
    CastConfig c = config("staff");
    if (!fault.isEmpty())
        QVERIFY(m_sim->addFault(fault));
    // Nothing is expected to listen on this local port, so the connection itself fails and no
    // status ever arrives.
    if (closedPort)
        c.apiBase = "http://127.0.0.1:1/backend";
    const ActionOutcome outcome = pasteText(c, "x");
    QVERIFY(!outcome.ok);
    QCOMPARE(QString::fromStdString(outcome.text), box);
}

void tst_DeviceActions::pictureTest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("plausible");
    const QByteArray good = jpegOf(64, 64);
    QTest::newRow("baseline 64 x 64") << good << true;
    QTest::newRow("progressive") << jpegOf(64, 64, true) << true;
    QTest::newRow("99 bytes") << good.left(99) << false;
    // This row and the next fix the smallest accepted frame: 2 x 2 is refused and 3 x 3 passes.
    QTest::newRow("2 x 2 frame") << jpegOf(2, 2) << false;
    QTest::newRow("3 x 3 frame") << jpegOf(3, 3) << true;
    // The two synthetic frames differ only in the marker byte, so the different results show that
    // the kind of frame is being tested, not its size or length.
    QTest::newRow("extended frame") << QByteArray::fromStdString(frameOnly(0xC1)) << true;
    QTest::newRow("lossless only") << QByteArray::fromStdString(frameOnly(0xC3)) << false;
    // Cuts one byte before the frame marker, which leaves a proper start but no frame header to
    // read a size from.
    QTest::newRow("cut before the frame header") << good.left(good.indexOf("\xFF\xC0") - 1) << false;
    // At 200 bytes the body is longer than the accepted 120-byte frame, so its length is not the
    // reason for the refusal.
    QTest::newRow("no start of image") << QByteArray(200, 'x') << false;
    // A JPEG segment length counts its own two bytes, so 1 is impossible. The explicit size of 6
    // keeps the zero byte inside the data.
    QByteArray shortSegment("\xFF\xD8\xFF\xE0\x00\x01", 6);
    // Drops the second start-of-image mark and appends an otherwise acceptable frame header. A
    // scan that stepped over the bad length would find that header and wrongly accept the picture.
    shortSegment.append(QByteArray::fromStdString(frameOnly(0xC0)).mid(2));
    QTest::newRow("segment length below 2") << shortSegment << false;
}

void tst_DeviceActions::pictureTest()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, plausible);
    QCOMPARE(isPlausibleJpeg(bytes(body)), plausible);
}

// Absolute addresses must come back unchanged, even for another host. Relative ones are put behind
// the gateway with exactly one slash between, whether or not they begin with one, and keep their
// query.
void tst_DeviceActions::signedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute https") << "https://cdn.example/p/1.jpg"
                                    << "https://cdn.example/p/1.jpg";
    QTest::newRow("absolute http") << "http://10.0.0.1/p?x=1"
                                   << "http://10.0.0.1/p?x=1";
    QTest::newRow("relative without '/'") << "phone-snapshot/1?sig=a"
                                          << "http://gw:9/phone-snapshot/1?sig=a";
    QTest::newRow("relative with '/'") << "/phone-snapshot/1?sig=a"
                                       << "http://gw:9/phone-snapshot/1?sig=a";
}

void tst_DeviceActions::signedUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(signedPictureUrl("http://gw:9", url.toStdString())), expected);
}

void tst_DeviceActions::fileNames_data()
{
    QTest::addColumn<QString>("sbid");
    QTest::addColumn<QString>("name");
    QTest::newRow("device 123 on 4 March 2026 at 05:06:07") << "123"
                                                            << "123-20260304-050607.jpg";
    QTest::newRow("slash and colon") << "a/b:c"
                                     << "a_b_c-20260304-050607.jpg";
    // Control characters count as unsafe along with the punctuation, and each replaced character
    // becomes one underscore, so the name keeps its length.
    QTest::newRow("every unsafe character") << "x\\*?\"<>|\x01\x7fy"
                                            << "x_________y-20260304-050607.jpg";
    // With the slash replaced, the dots are part of one plain name and can no longer lead out of
    // the folder.
    QTest::newRow("dots stay, parent cannot be named") << "../.."
                                                       << ".._..-20260304-050607.jpg";
    QTest::newRow("Chinese id stays") << "云机-7"
                                      << "云机-7-20260304-050607.jpg";
}

void tst_DeviceActions::fileNames()
{
    QFETCH(QString, sbid);
    QFETCH(QString, name);
    // The time is passed in already broken down, so the expected name depends on neither the clock
    // nor the time zone of the machine.
    std::tm local{};
    // Years count from 1900 and months from 0, so 2026 is stored as 126 and March as 2.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    QCOMPARE(QString::fromStdString(screenshotFileName(sbid.toStdString(), local)), name);
}

// The paths are listed in the order they must be sent: first the request for the stream settings,
// then the one that signs the picture address.
void tst_DeviceActions::screenshotSaved_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("user") << "user" << QStringList{"/backend/client/stream_config", "/backend/client/thumb.sign"};
    QTest::newRow("staff") << "staff" << QStringList{"/backend/admin/stream_config.json", "/backend/screen/thumb.sign"};
}

void tst_DeviceActions::screenshotSaved()
{
    QFETCH(QString, role);
    QFETCH(QStringList, paths);
    const CastConfig c = config(role);
    QTemporaryDir program;
    const ActionOutcome outcome = takeScreenshot(c, program.path().toStdString());
    QVERIFY2(outcome.ok, outcome.text.c_str());

    // On success the outcome's text is the path of the saved file; on failure the same field holds
    // the message for the user.
    const QFileInfo file(QString::fromStdString(outcome.text));
    QCOMPARE(file.absolutePath(), program.path() + "/截图");
    // The moment of saving is not known in advance, so only the shape is checked: the device id,
    // eight digits, six digits and the ending.
    QVERIFY2(QRegularExpression("^" + QString::fromStdString(c.sbid) + R"(-\d{8}-\d{6}\.jpg$)")
                 .match(file.fileName())
                 .hasMatch(),
             qPrintable(file.fileName()));
    QFile saved(file.absoluteFilePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Decoding the file as read back from disk shows that a usable picture was written, not merely
    // some bytes.
    const QImage picture = QImage::fromData(saved.readAll(), "JPEG");
    QVERIFY(picture.width() >= 300 && picture.height() > picture.width());  // the full-size still

    QStringList sent;
    for (const QJsonValue& r : m_sim->requests())
        sent << r["path"].toString();
    // Exactly two requests are expected in this log. The picture's own download is not among them
    // and is checked through the simulator's list of served pictures below.
    QCOMPARE(sent, paths);
    const QJsonObject sign = m_sim->requests().last().toObject();
    QCOMPARE(recordedValue(sign, "sbid"), QString::fromStdString(c.sbid));
    QCOMPARE(recordedValue(sign, "scale"), "100");
    const QJsonArray served =
        SimProcess::get(QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(m_sim->adminPort()))
            .json.value("data")
            .toObject()
            .value("served")
            .toArray();
    QVERIFY(!served.isEmpty());
    QCOMPARE(served.last()["status"].toInt(), 200);
}

// Each row stops the screenshot at a different step: settings, signing, connection, download or
// saving. The message must name that step, except that a refused signing shows the text the server
// sent.
void tst_DeviceActions::screenshotFailures_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("setup");  // "", "closed-port", "expired-signature", "folder-is-a-file"
    QTest::addColumn<QString>("box");
    QTest::newRow("no gateway") << QJsonObject{{"route", "admin/stream_config.json"}, {"code", 500}} << ""
                                << "截图网关未配置";
    QTest::newRow("refused sign shows its msg")
        << QJsonObject{{"route", "screen/thumb.sign"}, {"code", 403}, {"msg", "签名服务暂停"}} << ""
        << "签名服务暂停";
    QTest::newRow("sign http 500") << QJsonObject{{"route", "screen/thumb.sign"}, {"status", 500}, {"msg", "忙"}} << ""
                                   << "忙";
    QTest::newRow("no backend") << QJsonObject() << "closed-port"
                                << "截图失败（网络）";
    QTest::newRow("gateway refuses the picture") << QJsonObject() << "expired-signature"
                                                 << "截图接口没有返回画面";
    QTest::newRow("program folder unwritable") << QJsonObject() << "folder-is-a-file"
                                               << "截图写入失败";
}

void tst_DeviceActions::screenshotFailures()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, setup);
    QFETCH(QString, box);
    CastConfig c = config("staff");
    QTemporaryDir program;
    if (!fault.isEmpty())
        QVERIFY(m_sim->addFault(fault));
    if (setup == "closed-port")
        c.apiBase = "http://127.0.0.1:1/backend";
    const QString thumbs = QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(m_sim->adminPort());
    // A negative lifetime makes the signature out of date from the start, so signing succeeds and
    // the gateway then refuses the picture.
    if (setup == "expired-signature")
        QCOMPARE(SimProcess::post(thumbs, R"({"ttlSeconds":-60})", "application/json").status, 200);
    // A plain file takes the place of the folder, so the folder cannot be created. Unlike removed
    // write permission, this also works when the tests run as root.
    if (setup == "folder-is-a-file")
        std::ofstream((program.path() + "/截图").toStdString()) << "not a folder";

    const ActionOutcome outcome = takeScreenshot(c, program.path().toStdString());
    // Posted before the checks below, because a failing check returns from the function at once
    // and would skip it.
    if (setup == "expired-signature")
        SimProcess::post(thumbs, "{}", "application/json");
    QVERIFY(!outcome.ok);
    QCOMPARE(QString::fromStdString(outcome.text), box);
    // Nothing but the blocking file lands in the program's folder.
    const QStringList left = QDir(program.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QCOMPARE(left, setup == "folder-is-a-file" ? QStringList{"截图"} : QStringList());
}

// A write that runs out of room leaves no partial file and the earlier picture of that name whole.
void tst_DeviceActions::screenshotShortWriteKeepsEarlierPicture()
{
    const CastConfig c = config("staff");
    QTemporaryDir program;
    const QDir folder(program.path() + "/截图");
    QVERIFY(folder.mkpath("."));
    // Builds the name with the same function and clock as the screenshot, so that the earlier
    // picture sits exactly where the new one should go.
    const auto nameNow = [&c] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return QString::fromStdString(screenshotFileName(c.sbid, local));
    };
    const QByteArray earlier = jpegOf(64, 64);
    // By default the system ends the process when it writes past the file size limit. With the
    // signal ignored, the write fails with an error instead, which is the case wanted here.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Holds the limits as found, whatever they were, so they can be put back after each attempt.
    const rlimit unlimited = limit;
    // File names change every second, so an attempt only counts when the second did not turn while
    // it ran; three tries make a miss on all of them unlikely.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString name = nameNow();
        QFile file(folder.filePath(name));
        // Must come before the limit is lowered, so that the earlier picture is complete whatever
        // its size.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        file.close();
        // Only the soft limit is lowered. The hard one stays, which is what lets an ordinary user
        // raise the soft limit again.
        limit.rlim_cur = 4096;  // far less than a full-size still
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const ActionOutcome outcome = takeScreenshot(c, program.path().toStdString());
        // Restored before the outcome is checked: the limit covers the whole process, and a
        // failing check would otherwise leave it in force for the later tests.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        QVERIFY(!outcome.ok);
        QCOMPARE(QString::fromStdString(outcome.text), "截图写入失败");
        // If the file was written as 050607 but the clock now gives 050608, the screenshot may
        // have aimed at the new name, and an untouched old file would prove nothing.
        if (nameNow() != name) {
            QVERIFY(file.remove());
            continue;  // the screenshot may have taken the next second's name: try again
        }
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // be noticed.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        return;
    }
    QFAIL("no screenshot within one second");
}

// Staff pages are asked for in the form body with an extra limit field, customer pages in the
// query without it. With 201 devices the first staff page is full at 200 and the second brings the
// last one.
void tst_DeviceActions::deviceListPaging_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("staff: 201 devices in two pages")
        << "staff" << QStringList{"page=1&pagesize=200&limit=200", "page=2&pagesize=200&limit=200"};
    QTest::newRow("user: one short page") << "user" << QStringList{"page=1&pagesize=200"};
}

void tst_DeviceActions::deviceListPaging()
{
    QFETCH(QString, role);
    QFETCH(QStringList, requests);
    const CastConfig c = config(role);
    const std::vector<std::string> ids = fetchDeviceIds(c);
    QStringList sent;
    for (const QJsonValue& r : m_sim->requests()) {
        QStringList fields;
        // Each recorded field is a pair of name and value; joining them in order gives one line
        // per request to compare with the table.
        for (const QJsonValue& pair : r[role == "user" ? "query" : "form"].toArray())
            fields << pair[0].toString() + "=" + pair[1].toString();
        sent << fields.join('&');
        if (role == "user")
            QVERIFY(r["headers"]["token"].toString() == QString::fromStdString(c.token));
    }
    QCOMPARE(sent, requests);
    QVERIFY(!ids.empty());
    QCOMPARE(ids.front(), c.sbid);
    if (role == "staff")
        QCOMPARE(ids.size(), std::size_t(201));
    // A set keeps one copy of each id, so equal sizes mean that no device was listed twice across
    // the pages.
    QCOMPARE(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

// The fault is set for one request only, so a retry or a second page would show up in the log. The
// list must come back empty after that single request.
void tst_DeviceActions::deviceListFailedPage()
{
    QVERIFY(m_sim->addFault({{"route", "ops.device.list.json"}, {"status", 500}, {"times", 1}}));
    QVERIFY(fetchDeviceIds(config("staff")).empty());
    QCOMPARE(m_sim->requests().size(), 1);
}

// A page is the last one when it holds fewer than 200 ids, or when the total so far reaches a
// count above zero. A count of 0 says nothing, so a full page then leads to another request. With
// 400 ids gathered, a count of 401 goes on and a count of 400 stops.
void tst_DeviceActions::lastDevicePage_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("last");
    QTest::newRow("200 ids, count 200: done after page 1") << 200 << 200 << 200 << true;
    QTest::newRow("200 ids, count 0: page 2 asked for") << 200 << 200 << 0 << false;
    QTest::newRow("a short page") << 199 << 199 << 0 << true;
    QTest::newRow("count not yet reached") << 200 << 400 << 401 << false;
    QTest::newRow("count reached on page 2") << 200 << 400 << 400 << true;
}

void tst_DeviceActions::lastDevicePage()
{
    QFETCH(int, added);
    QFETCH(int, total);
    QFETCH(int, count);
    QFETCH(bool, last);
    // The namespace is needed because this slot has the same name and would hide the free function
    // inside the class.
    QCOMPARE(kvcast::lastDevicePage(std::size_t(added), std::size_t(total), count), last);
}

void tst_DeviceActions::shelfEntries_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("entries");  // name|key|profile|shelf
    QTest::newRow("key and profile") << QByteArray(
        R"({"code":0,"data":[{"Name":"A","Key":"k/a.ipa","InstallProfile":"rootful_ipa"}]})")
                                     << QStringList{"A|k/a.ipa|rootful_ipa|public"};
    // Skipping one bad row must not stop the reading: the entry after it is still expected.
    QTest::newRow("a key without '/' is skipped")
        << QByteArray(R"({"data":[{"Name":"A","Key":"nokey"},{"Name":"B","Key":"k/b"}]})")
        << QStringList{"B|k/b||public"};
    QTest::newRow("name falls back to the key")
        << QByteArray(R"({"data":[{"Name":"","Key":"k/c.deb"}]})") << QStringList{"k/c.deb|k/c.deb||public"};
    QTest::newRow("empty Key takes Id") << QByteArray(R"({"data":[{"Name":"D","Key":"","Id":"k/d.plug"}]})")
                                        << QStringList{"D|k/d.plug||public"};
    // A numeric Id is no error, but without a slash it cannot serve as a key, so the row is
    // dropped like any other without one.
    QTest::newRow("numeric Id has no '/'")
        << QByteArray(R"({"data":[{"Name":"E","Key":"","Id":42}]})") << QStringList{};
    QTest::newRow("no data") << QByteArray(R"({"code":500,"msg":"x"})") << QStringList{};
    // A reply that breaks off still yields the entries that were complete before the cut; F is
    // kept and the half-read G is lost.
    QTest::newRow("cut off") << QByteArray(R"({"data":[{"Name":"F","Key":"k/f"},{"Name":"G","Ke)")
                             << QStringList{"F|k/f||public"};
}

void tst_DeviceActions::shelfEntries()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, entries);
    // The list starts with one entry because parsing must append. The loop below begins at index
    // 1, so if the list were cleared first, an expected entry would land at index 0 and be missed.
    std::vector<PkgEntry> list{{"old", "k/old", "", "base"}};
    parsePkgShelf(reply.toStdString(), "public", list);
    QStringList got;
    for (std::size_t i = 1; i < list.size(); ++i)
        got << QString::fromStdString(list[i].name + "|" + list[i].key + "|" + list[i].profile + "|" + list[i].shelf);
    QCOMPARE(got, entries);
}

// Either the profile or the ending of the key can mark an app package, and upper or lower case
// makes no difference. The display name has no say: the last row is called x.ipa, yet its key ends
// in .deb.
void tst_DeviceActions::isIpa_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("ipa");
    QTest::newRow("profile _ipa") << "x"
                                  << "k/x.deb"
                                  << "rootful_ipa" << true;
    QTest::newRow("profile in capitals") << "x"
                                         << "k/x"
                                         << "ROOTHIDE_IPA" << true;
    QTest::newRow("key ends .ipa") << "x"
                                   << "k/x.IPA"
                                   << "" << true;
    QTest::newRow("plug-in profile") << "x"
                                     << "k/x.plug"
                                     << "rootful_plug" << false;
    QTest::newRow("deb") << "x.ipa"
                         << "k/x.deb"
                         << "unknown" << false;
}

void tst_DeviceActions::isIpa()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, profile);
    QFETCH(bool, ipa);
    // The outer parentheses are required: the macro would otherwise split its arguments at the
    // commas between the braces.
    QCOMPARE((PkgEntry{name.toStdString(), key.toStdString(), profile.toStdString(), "public"}.isIpa()), ipa);
}

void tst_DeviceActions::shelvesThroughSim_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("path");
    QTest::newRow("user") << "user"
                          << "/backend/client/pkgs";
    QTest::newRow("staff") << "staff"
                           << "/backend/pkgs/list.json";
}

// Goes through three fetches with one list: a good shelf, a refused one and a failed one. The list
// must keep its two entries through the last two, so a failure neither adds nor removes anything.
void tst_DeviceActions::shelvesThroughSim()
{
    QFETCH(QString, role);
    QFETCH(QString, path);
    std::vector<PkgEntry> list;
    QVERIFY(fetchShelf(config(role), "public", list));
    QCOMPARE(lastRequest()["path"].toString(), path);
    QCOMPARE(recordedValue(lastRequest(), "shelf"), "public");
    QCOMPARE(list.size(), std::size_t(2));  // the row without a usable key is left out
    QCOMPARE(list[0].key, std::string("pkgs/public/wechat-clone.ipa"));
    // This entry's name is a key, which is the fallback for a row without a name seen through a
    // real reply.
    QCOMPARE(list[1].name, std::string("pkgs/public/keyboard-tweak.deb"));
    // A refusal in the envelope is still a reply: nothing to list.
    QVERIFY(fetchShelf(config(role), "nowhere", list));
    QCOMPARE(list.size(), std::size_t(2));
    // The fault takes the route without the leading /backend/, which is nine characters long, so
    // /backend/client/pkgs becomes client/pkgs.
    QVERIFY(m_sim->addFault({{"route", path.mid(9)}, {"status", 500}}));
    // Unlike the refusal above, an HTTP error counts as a failed fetch, so the result is false.
    QVERIFY(!fetchShelf(config(role), "base", list));
    QCOMPARE(list.size(), std::size_t(2));
}

// Runs the tests without a display; encoding and decoding images in memory needs none. The
// generated file included next is required because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_DeviceActions)
#include "tst_device_actions.moc"
