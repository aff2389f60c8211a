/*
 * Shows a modal Qt message box for a Windows-style request and turns the button chosen into its
 * ID. messageBox converts the texts and has the UI thread run showBox, which builds the box,
 * blocks in its own event loop and maps the answer back. A caller that callOnUi turns away gets 0
 * instead of a button ID.
 */
#include "platform/win/gui_thread.h"
#include "platform/win/window_record.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace kv::win {

namespace {

QMessageBox::Icon iconFor(UINT type)
{
    // The icon is one value in bits 4 to 7, not a set of flags, so it is masked and compared
    // whole. A type of 0x24 gives 0x20, the question icon, here and 0x04, yes/no, in showBox.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int showBox(Hwnd owner, const QString& text, const QString& caption, UINT type)
{
    detail::RecordPtr ownerRecord = detail::findRecord(owner);
    // The owner may be a child window, so its top-level window becomes the parent. Without one the
    // box blocks the whole application.
    QWidget* parent = ownerRecord && ownerRecord->widget ? ownerRecord->widget->window() : nullptr;
    QMessageBox box(iconFor(type), caption, text, QMessageBox::NoButton, parent);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Never behind its owner: above a topmost owner too, transient for it (window managers stack it
    // with its owner), and raised once shown.
    if (parent) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, ownerRecord->topmost.load());
        // Asking for the ID forces the native window into being; until then windowHandle() is null
        // and no transient parent could be set.
        box.winId();
        if (box.windowHandle() && parent->windowHandle())
            box.windowHandle()->setTransientParent(parent->windowHandle());
    }
    // The zero timer fires once exec() is running its loop, when the box is already shown.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.setEnabled(true);  // an owner disabled by a dialog does not disable the box it owns
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    for (const Choice& c : choices)
        box.addButton(c.button);
    // Closing the box answers like Esc: Cancel where there is one, No for yes/no, else OK.
    const Choice& escape = (type & 0x0F) == MB_YESNO ? choices[1] : choices.back();
    box.setEscapeButton(escape.button);
    box.setDefaultButton(choices.front().button);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if (clicked == box.button(c.button))
            return c.id;
    // Reached when the box ended without any of these buttons being clicked.
    return escape.id;
}

}  // namespace

int messageBox(Hwnd owner, std::string_view text, std::string_view caption, UINT type)
{
    // A string_view need not end in a zero, so the length is passed along.
    const QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QString qcaption = QString::fromUtf8(caption.data(), qsizetype(caption.size()));
    int answer = 0;
    detail::callOnUi([&] { answer = showBox(owner, qtext, qcaption, type); });
    return answer;
}

}  // namespace kv::win
