/*
 * Carries out the app entries of the window's menus and the clipboard paste. Each action is
 * offered to the shell before the viewer acts on its own, and ends there when the shell takes it.
 * Run, uninstall and paste send their requests on detached threads, which work on copies of the
 * configuration so that the UI thread need not wait.
 */
#include "cast/ui/app_commands.h"

#include "cast/net/json_write.h"
#include "cast/net/text_codec.h"
#include "cast/session/app_requests.h"
#include "cast/session/cast_state.h"
#include "cast/session/paste_request.h"
#include "cast/ui/clipboard_text.h"
#include "cast/ui/pkg_list.h"
#include "cast/ui/shell_offer.h"

#include <thread>

namespace kvcast {

namespace win = kv::win;

namespace {

void runOrUninstall(win::Hwnd window, std::string_view action)
{
    const bool run = action == "run_app";
    // The shell gets two chances: to take over the whole prompt here, or, once the bundle id is
    // known, to take the finished command below.
    if (offerShellCommand(run ? "run_prompt" : "uninstall_prompt"))
        return;
    std::string bundleId;
    if (!promptClipboardText(window, run ? "启动应用" : "卸载应用", "请先复制 Bundle ID / 包名到剪贴板", bundleId))
        return;
    if (offerShellCtrl(action, "\"bundleid\":" + jsonQuote(bundleId)))
        return;
    // action is a view into the caller's text, so the thread gets a string of its own.
    std::thread([config = castConfigCopy(), action = std::string(action), bundleId] {
        runOrUninstallApp(config, action, bundleId);
    }).detach();
}

}  // namespace

void runAppCommand(win::Hwnd window, std::string_view name)
{
    if (name == "install") {
        if (!offerShellCommand("pkg_pick"))
            startShelfLoad(window, castConfigCopy());
    } else if (name == "my_apps") {
        if (!offerShellCommand("my_apps"))
            win::messageBox(window, "我的需要在主程序里打开。", "我的", win::MB_OK | win::MB_ICONINFORMATION);
    } else if (name == "run_app" || name == "uninstall_app") {
        runOrUninstall(window, name);
    }
}

void pasteFromClipboard(win::Hwnd window)
{
    const CastConfig config = castConfigCopy();
    if (config.token.empty() || config.sbid.empty())
        return;
    // Trimmed before the test, so a clipboard of blanks counts as empty.
    const std::u16string text = trimBlanks(toWide(win::clipboardText()));
    if (text.empty()) {
        win::messageBox(window, "剪贴板为空，请先复制要粘贴的文字", "粘贴到云机", win::MB_OK | win::MB_ICONINFORMATION);
        return;
    }
    // Counts UTF-16 units, not the bytes sent: a common Chinese character is one unit here but
    // three bytes in UTF-8.
    if (text.size() > kPasteLimitUnits) {
        win::messageBox(window, "粘贴文本过长（上限约 16KB）", "粘贴到云机", win::MB_OK | win::MB_ICONWARNING);
        return;
    }
    const std::string utf8 = toUtf8(text);
    if (offerShellCtrl("paste", "\"text\":" + jsonQuote(utf8)))
        return;
    std::thread([window, config, utf8] {
        const ActionOutcome outcome = pasteText(config, utf8);
        if (!outcome.ok)
            win::messageBox(window, outcome.text, "粘贴到云机", win::MB_OK | win::MB_ICONWARNING);
    }).detach();
}

}  // namespace kvcast
