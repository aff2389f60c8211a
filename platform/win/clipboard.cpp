/*
 * Reads and sets the clipboard as UTF-8 text on the UI thread. The lambdas capture locals by
 * reference, so callOnUi must not return before they have run.
 */
#include "platform/win/gui_thread.h"
#include "platform/win/win.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kv::win {

// QClipboard belongs to the UI thread; workers wait for it there.
std::string clipboardText()
{
    std::string text;
    detail::callOnUi([&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            text = clipboard->text().toStdString();
    });
    return text;
}

bool setClipboardText(std::string_view text)
{
    const QString value = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Stays false when there is no clipboard to write to.
    bool done = false;
    detail::callOnUi([&] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(value);
            done = true;
        }
    });
    return done;
}

}  // namespace kv::win
