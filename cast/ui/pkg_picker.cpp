/*
 * Shows the loaded packages in a modal list box and starts the install of the chosen one. The
 * file-level picker state carries the entries into the window procedure and the chosen index back
 * out. showPackagePicker takes a snapshot, runPicker disables the owner and runs the nested loop,
 * and the procedure ends the dialog through finish. The index it returns refers to that same
 * snapshot, so a reload in the meantime cannot change which package is installed.
 */
#include "cast/ui/pkg_picker.h"

#include "cast/net/json_write.h"
#include "cast/session/app_requests.h"
#include "cast/session/cast_state.h"
#include "cast/ui/pkg_list.h"
#include "cast/ui/shell_offer.h"

#include <thread>
#include <vector>

namespace kvcast {

namespace win = kv::win;

namespace {

constexpr int kListId = 101;
constexpr int kInstallId = 102;
constexpr int kCancelId = 103;
constexpr int kDialogWidth = 452;
constexpr int kDialogHeight = 382;

// The open dialog; UI thread only.
struct PickerState {
    std::vector<PkgEntry> entries;
    // Stays -1 unless a row is installed, so a loop ended by a quit counts as a cancel.
    long long result = -1;
};
PickerState picker;

void createControls(win::Hwnd dialog)
{
    win::createWindow(0, "STATIC", "选择要安装的包（平台基础 / 本租户公共 / 我的）：", win::WS_CHILD | win::WS_VISIBLE,
                      12, 10, 420, 20, dialog, 0, nullptr);
    const win::Hwnd list = win::createWindow(0, "LISTBOX", "",
                                             win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_VSCROLL
                                                 | win::LBS_HASSTRINGS | win::LBS_NOTIFY,
                                             12, 36, 420, 260, dialog, kListId, nullptr);
    win::createWindow(0, "BUTTON", "安装", win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON,
                      232, 306, 90, 28, dialog, kInstallId, nullptr);
    win::createWindow(0, "BUTTON", "取消", win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP, 332, 306, 90, 28, dialog,
                      kCancelId, nullptr);
    for (std::size_t i = 0; i < picker.entries.size(); ++i) {
        const std::string line = pkgPickerLine(picker.entries[i]);
        const win::LRESULT row =
            win::sendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(line.c_str()));
        // The entry's index is stored with the row LB_ADDSTRING reported, so install reads the
        // index back instead of relying on the row order. The list box keeps its own copy of the
        // text, so the local string may go.
        win::sendMessage(list, win::LB_SETITEMDATA, win::WPARAM(row), win::LPARAM(i));
    }
    // Preselects the first row, so the install button has a choice from the start.
    win::sendMessage(list, win::LB_SETCURSEL, 0, 0);
}

// Stores the result before the window goes, because runPicker reads it once the loop is over.
void finish(win::Hwnd dialog, long long result)
{
    picker.result = result;
    win::destroyWindow(dialog);
}

void install(win::Hwnd dialog)
{
    const win::Hwnd list = win::getDlgItem(dialog, kListId);
    const win::LRESULT row = win::sendMessage(list, win::LB_GETCURSEL, 0, 0);
    // Without a selection the warning is shown and the dialog stays open.
    if (row == win::LB_ERR) {
        win::messageBox(dialog, "先选一个包", "安装应用", win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    finish(dialog, win::sendMessage(list, win::LB_GETITEMDATA, win::WPARAM(row), 0));
}

win::LRESULT pickerProc(win::Hwnd dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_CREATE:
        createControls(dialog);
        return 0;
    case win::WM_COMMAND: {
        const int id = win::loWord(wParam);
        const int code = win::hiWord(wParam);
        // Cancel is accepted with any notification code. Install needs a real click and the list a
        // double click, so a mere change of selection does nothing. IDCANCEL is the id Win32
        // dialog key handling sends for Esc.
        if (id == kCancelId || id == win::IDCANCEL)
            finish(dialog, -1);
        else if ((id == kInstallId && code == int(win::BN_CLICKED)) || (id == kListId && code == int(win::LBN_DBLCLK)))
            install(dialog);
        return 0;
    }
    case win::WM_CLOSE:
        finish(dialog, -1);
        return 0;
    default:
        return win::defWindowProc(dialog, message, wParam, lParam);
    }
}

// The dialog's result: the index of the chosen entry, or -1.
long long runPicker(win::Hwnd window, const std::vector<PkgEntry>& entries)
{
    // The class is registered once per process; later openings reuse it.
    if (!win::isClassRegistered("KvPcPkgPick"))
        win::registerClass({.name = "KvPcPkgPick",
                            .proc = pickerProc,
                            .style = win::CS_HREDRAW | win::CS_VREDRAW,
                            .background = win::ClassBackground::SystemWindow});
    // Must be filled before createWindow, which delivers WM_CREATE, and so createControls reads
    // the entries, before it returns.
    picker = PickerState{.entries = entries};
    win::Rect owner;
    win::getWindowRect(window, owner);
    // Centred on the owner: with left 100 and width 852, x = 100 + (852 - 452) / 2 = 300. A
    // smaller owner gives a negative offset, and the dialog overhangs it evenly.
    const int x = owner.left + (owner.width() - kDialogWidth) / 2;
    const int y = owner.top + (owner.height() - kDialogHeight) / 2;
    const win::Hwnd dialog =
        win::createWindow(win::WS_EX_DLGMODALFRAME, "KvPcPkgPick", "安装应用", win::WS_POPUPWINDOW | win::WS_DLGFRAME,
                          x, y, kDialogWidth, kDialogHeight, window, 0, nullptr);
    // Returns before the owner is disabled, so a failed creation leaves the cast window usable.
    if (!dialog)
        return -1;
    win::enableWindow(window, false);
    win::showWindow(dialog, win::SW_SHOW);
    win::runModalLoop(dialog);
    if (win::isWindow(dialog))  // the loop ended by a quit
        win::destroyWindow(dialog);
    // A disabled window cannot take the activation when its dialog goes, so the owner is enabled
    // first and then brought to the front.
    win::enableWindow(window, true);
    win::setForegroundWindow(window);
    const long long result = picker.result;
    // Drops the copied entries until the next opening.
    picker = PickerState{};
    return result;
}

}  // namespace

// Name "demo" on shelf "mine" with profile "full" gives "demo  [mine] full"; with profile
// "unknown" the line ends at the bracket.
std::string pkgPickerLine(const PkgEntry& entry)
{
    std::string line = entry.name + "  [" + entry.shelf + "]";
    if (!entry.profile.empty() && entry.profile != "unknown")
        line += " " + entry.profile;
    return line;
}

void showPackagePicker(win::Hwnd window)
{
    // The list is copied under its lock and the boxes shown after it is released: a box runs a
    // nested loop, in which the shelf thread must still be able to take the lock.
    std::vector<PkgEntry> entries = pkgListSnapshot();
    if (entries.empty()) {
        win::messageBox(window, "货架没有可装的包。请先到安装包库上传 .deb / .ipa，再回来选包安装。", "安装应用",
                        win::MB_OK | win::MB_ICONINFORMATION);
        return;
    }
    // The entry installed is the one the user saw in the list.
    const long long chosen = runPicker(window, entries);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (chosen >= 0 && std::size_t(chosen) < entries.size())
        installPkgEntry(entries[std::size_t(chosen)]);
}

void installPkgEntry(const PkgEntry& entry)
{
    const bool ipa = entry.isIpa();
    // A fragment of JSON members without braces. The bundleid member carries the kind of package
    // here, not an identifier.
    const std::string extra = "\"url\":" + jsonQuote(entry.key) + ",\"bundleid\":" + jsonQuote(ipa ? "ipa" : "plugin");
    if (offerShellCtrl("install_key", extra))
        return;
    // The thread owns copies of the configuration and the key, since the entry belongs to the
    // caller's vector, which may be gone before the install ends.
    std::thread([config = castConfigCopy(), key = entry.key, ipa] { installPackage(config, key, ipa); }).detach();
}

}  // namespace kvcast
