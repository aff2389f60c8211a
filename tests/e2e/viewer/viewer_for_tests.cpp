// kv-pc-cast as the tests need it: the real viewer, plus lines on standard input that stand for
// what a person does to its windows, which no other process on this desktop can post to them:
//   "close"        WM_CLOSE to the main window, as the window system sends it;
//   "tap X Y"      a left press and release at client point X, Y of the video child;
//   "chrome X Y"   a left press at client point X, Y of the main window (the chrome's buttons);
//   "menu X Y"     a left click at client point X, Y of the dark menu, once one is open;
//   "pick N"       row N of the package dialog, once it is open, chosen with its "安装" button;
//   "clip TEXT"    TEXT (the rest of the line, possibly empty) on the clipboard;
//   "answer ok|cancel"  the next message box, shown now or later, answered so;
//   "sync 1|0"     the sync chip asking for group sync on or off;
//   "notify HEX"   the bytes as one message to the shell (notifyShell);
//   "cmd NAME"     sendShellCmd(NAME);
//   "ctrl ACTION [HEX]"  sendShellCtrl(ACTION, the escaped key-value text);
//   "raise"        raiseShellWindow;
//   "shot PATH"    what the main window shows now (its last painting), saved as a PNG.
// Each shell message logs "test notify taken=0|1" once it was answered, each shot "test shot PATH" once saved.
// Every message box that shows is logged as "test box <title>|<text>" (line feeds as "\n").
#include "box_watcher.h"
#include "cast/app/viewer_main.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/group_sync.h"
#include "cast/session/shell_link.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/dark_menu.h"
#include "platform/win/qt_access.h"
#include "platform/win/win.h"

#include <QByteArray>
#include <QListWidget>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace win = kv::win;

namespace {

kvtest::BoxWatcher* boxes = nullptr;  // UI thread

void logBox(const kvtest::ShownBox& box)
{
    QString text = box.text;
    text.replace('\n', "\\n");
    kvcast::logLine("test box %s|%s\n", box.title.toUtf8().constData(), text.toUtf8().constData());
}

// Runs the action once the window it needs is there (a menu or dialog opens after the click that
// asked for it has been dispatched), for up to ten seconds.
void whenPresent(std::function<win::Hwnd()> find, std::function<void(win::Hwnd)> action, int triesLeft = 1000)
{
    if (const win::Hwnd window = find()) {
        action(window);
        return;
    }
    if (triesLeft > 0)
        QTimer::singleShot(10, [=] { whenPresent(find, action, triesLeft - 1); });
}

win::Hwnd packageDialog()
{
    const win::Hwnd dialog = win::findWindow(std::string("KvPcPkgPick"), std::nullopt);
    return dialog && win::isWindowVisible(dialog) ? dialog : 0;
}

void pickPackage(win::Hwnd dialog, int row)
{
    auto* list = qobject_cast<QListWidget*>(win::qtWidget(win::getDlgItem(dialog, 101)));
    if (!list || row < 0 || row >= list->count())
        return;
    list->setCurrentRow(row);
    QTest::mouseClick(win::qtWidget(win::getDlgItem(dialog, 102)), Qt::LeftButton);
}

std::string unhex(const std::string& text)
{
    return QByteArray::fromHex(QByteArray::fromStdString(text)).toStdString();
}

void logTaken(bool taken)
{
    kvcast::logEvent("test notify taken=%d", taken ? 1 : 0);
}

// The shell link's verbs, whose arguments are words rather than points; false for any other verb.
bool performShellLink(const std::string& line)
{
    std::istringstream words(line);
    std::string verb, first, second;
    words >> verb >> first >> second;
    if (verb == "sync")
        kvcast::setGroupSync(first == "1", true);
    else if (verb == "notify")
        logTaken(kvcast::notifyShell(unhex(first)));
    else if (verb == "cmd")
        logTaken(kvcast::sendShellCmd(first));
    else if (verb == "ctrl")
        logTaken(kvcast::sendShellCtrl(first, unhex(second)));
    else if (verb == "raise")
        kvcast::raiseShellWindow();
    else
        return false;
    return true;
}

// Runs on the UI thread, where windows, boxes and the clipboard live.
void perform(const std::string& line)
{
    if (!boxes)
        boxes = new kvtest::BoxWatcher(logBox);
    if (performShellLink(line))
        return;
    std::istringstream words(line);
    std::string verb;
    int x = 0, y = 0;
    words >> verb >> x >> y;
    if (verb == "close" && kvcast::mainWindow) {
        win::postMessage(kvcast::mainWindow, win::WM_CLOSE, 0, 0);
    } else if (verb == "tap" && kvcast::castVideoChild()) {
        win::postMessage(kvcast::castVideoChild(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::packPoint(x, y));
        win::postMessage(kvcast::castVideoChild(), win::WM_LBUTTONUP, 0, win::packPoint(x, y));
    } else if (verb == "chrome" && kvcast::mainWindow) {
        win::postMessage(kvcast::mainWindow, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::packPoint(x, y));
    } else if (verb == "menu") {
        whenPresent(kvcast::openDarkMenu, [x, y](win::Hwnd menu) {
            win::postMessage(menu, win::WM_MOUSEMOVE, 0, win::packPoint(x, y));
            win::postMessage(menu, win::WM_LBUTTONUP, 0, win::packPoint(x, y));
        });
    } else if (verb == "pick") {
        whenPresent(packageDialog, [x](win::Hwnd dialog) { pickPackage(dialog, x); });
    } else if (verb == "clip") {
        win::setClipboardText(line.size() > 5 ? line.substr(5) : std::string());
    } else if (verb == "shot" && kvcast::mainWindow) {
        const std::string path = line.size() > 5 ? line.substr(5) : std::string();
        if (win::printWindow(kvcast::mainWindow).save(QString::fromStdString(path), "PNG"))
            kvcast::logLine("test shot %s\n", path.c_str());
    } else if (verb == "answer") {
        std::istringstream again(line);
        std::string answer;
        again >> verb >> answer;
        boxes->answerNext(answer == "cancel" ? QMessageBox::Cancel : QMessageBox::Ok);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [line] { perform(line); }, Qt::QueuedConnection);
            if (line == "close")
                return;
        }
    }).detach();
    return kvcast::runCastViewer(argc, argv);
}
