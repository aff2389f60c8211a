#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window_record.h"

#include <QAbstractButton>
#include <QEventLoop>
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

// The top-level window a box of this owner belongs to (a child window's own top-level window).
detail::RecordPtr topLevelOf(detail::RecordPtr record)
{
    while (record && record->isChild())
        record = detail::findRecord(record->parent);
    return record;
}

int showBox(Hwnd owner, const QString& text, const QString& caption, UINT type)
{
    const detail::RecordPtr ownerRecord = topLevelOf(detail::findRecord(owner));
    // An owner already gone (or never ours) gets no box, nor does a program that is stopping.
    if ((owner != 0 && !ownerRecord) || detail::quitPending())
        return 0;
    QWidget* parent = ownerRecord ? ownerRecord->widget.data() : nullptr;
    // The owner may go while the box is up, and its children with it: the box lives on the heap, is
    // watched, and its loop ends with the owner (or with the quit), as a Windows box's does.
    auto* box = new QMessageBox(iconFor(type), caption, text, QMessageBox::NoButton, parent);
    const QPointer<QMessageBox> alive = box;
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Never behind its owner: above a topmost owner too, transient for it (window managers stack it
    // with its owner), and raised once shown.
    if (parent) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, ownerRecord->topmost.load());
        box->winId();
        if (box->windowHandle() && parent->windowHandle())
            box->windowHandle()->setTransientParent(parent->windowHandle());
    }
    QTimer::singleShot(0, box, [box] {
        box->raise();
        box->activateWindow();
    });
    box->setEnabled(true);  // an owner disabled by a dialog does not disable the box it owns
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
        box->addButton(c.button);
    // Closing the box answers like Esc: Cancel where there is one, No for yes/no, else OK. So does
    // its end with the owner or the program.
    const Choice& escape = (type & 0x0F) == MB_YESNO ? choices[1] : choices.back();
    box->setEscapeButton(escape.button);
    box->setDefaultButton(choices.front().button);

    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    detail::runNestedLoop(loop, ownerRecord ? ownerRecord->handle : 0);
    if (!alive)  // deleted with its owner's widget
        return escape.id;
    int answer = escape.id;
    for (const Choice& c : choices)
        if (box->clickedButton() == box->button(c.button))
            answer = c.id;
    delete box;
    return answer;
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
