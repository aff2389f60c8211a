/*
 * Builds Qt labels, push buttons and list boxes that take part in window messaging. createControl
 * picks the widget by class name, makes sure the record has a procedure and installs a gate that
 * offers mouse presses to the message dispatcher before Qt handles them. User actions go to the
 * parent as WM_COMMAND through notifyParent, while LB_ messages reach the list through the
 * procedure made in makeListBox. Record and widget can outlive each other, so the stored handlers
 * hold weak or guarded pointers.
 */
#include "platform/win/controls.h"

#include "platform/win/dispatch.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace kv::win::detail {

namespace {

// Button styles keep the type in the low four bits; other style bits must be masked off before
// comparing with BS_DEFPUSHBUTTON.
constexpr UINT kButtonTypeMask = 0x000F;

bool sameName(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
        == 0;
}

// The parameter carries a pointer to nul-terminated UTF-8 text; 0 gives a null string.
QString text(LPARAM lParam)
{
    return lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString();
}

// Id and code are each cut to 16 bits, so an id of 65541 arrives as 5. The send is synchronous:
// the parent may destroy the control before it returns.
void notifyParent(const RecordPtr& control, UINT code)
{
    sendMessage(control->parent, WM_COMMAND, makeWParam(std::uint16_t(control->id), std::uint16_t(code)),
                LPARAM(control->handle));
}

// Presses on a control are queued input too: a nested loop's filter may swallow them.
class InputGate final : public QObject {
public:
    explicit InputGate(Hwnd control, QObject* parent)
        : QObject(parent)
        , control_(control)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, e);
        auto* me = static_cast<QMouseEvent*>(e);
        UINT message = 0;
        if (me->button() == Qt::LeftButton)
            message = WM_LBUTTONDOWN;
        else if (me->button() == Qt::RightButton)
            message = WM_RBUTTONDOWN;
        // Other buttons have no message here and go straight to the widget.
        if (message == 0)
            return false;
        const QPoint p = me->position().toPoint();
        // Returning true from an event filter stops the event. That happens when the loop's filter
        // swallowed the press or the control is gone; otherwise the procedure has seen the message
        // and Qt handles the press as well.
        return !dispatchQueued({control_, message, 0, packPoint(p.x(), p.y())});
    }

private:
    Hwnd control_;
};

QWidget* makeStatic(const RecordPtr& record, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(record->title), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* makeButton(const RecordPtr& record, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromStdString(record->title), parent);
    button->setDefault((record->style & kButtonTypeMask) == BS_DEFPUSHBUTTON);
    // A strong pointer in the handler would keep the record alive for as long as the button
    // exists.
    std::weak_ptr<WindowRecord> weak = record;
    QObject::connect(button, &QPushButton::clicked, button, [weak] {
        if (RecordPtr r = weak.lock(); r && !r->destroying)
            notifyParent(r, BN_CLICKED);
    });
    return button;
}

QWidget* makeListBox(const RecordPtr& record, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setFrameShape((record->style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy((record->style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selection changes made by messages are not notified, as on Windows.
    auto programmatic = std::make_shared<bool>(false);
    std::weak_ptr<WindowRecord> weak = record;
    // Without LBS_NOTIFY no signals are connected, so the parent hears nothing of selections or
    // double clicks.
    const bool notify = (record->style & LBS_NOTIFY) != 0;
    if (notify) {
        QObject::connect(list, &QListWidget::currentRowChanged, list, [weak, programmatic](int) {
            if (RecordPtr r = weak.lock(); r && !r->destroying && !*programmatic)
                notifyParent(r, LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [weak](QListWidgetItem*) {
            if (RecordPtr r = weak.lock(); r && !r->destroying)
                notifyParent(r, LBN_DBLCLK);
        });
    }
    // Becomes null when Qt deletes the list, as the record and its procedure may last longer than
    // the widget.
    QPointer<QListWidget> guarded(list);
    record->proc = [guarded, programmatic](Hwnd hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (!guarded)
            return LB_ERR;
        QListWidget* l = guarded;
        // Goes through a signed type so that an index sent as WPARAM(-1) is -1 again and fails the
        // range checks.
        const int index = static_cast<int>(static_cast<std::int64_t>(wParam));
        switch (message) {
        case LB_ADDSTRING:
            l->addItem(text(lParam));
            // Items are appended, so the last index is the new one: the third item returns 2.
            return l->count() - 1;
        // Clearing emits currentRowChanged before clear returns, so the flag needs to be set only
        // around the call.
        case LB_RESETCONTENT:
            *programmatic = true;
            l->clear();
            *programmatic = false;
            return 0;
        case LB_SETCURSEL:
            *programmatic = true;
            // An index outside the list clears the selection. With three items, 3 and -1 both
            // select nothing and return LB_ERR.
            l->setCurrentRow(index >= 0 && index < l->count() ? index : -1);
            *programmatic = false;
            return index >= 0 && index < l->count() ? index : LB_ERR;
        case LB_GETCURSEL: {
            const int row = l->currentRow();
            // Qt can have a current row that is not selected, so the row alone does not prove a
            // selection.
            return row >= 0 && l->item(row)->isSelected() ? row : LB_ERR;
        }
        case LB_GETCOUNT:
            return l->count();
        case LB_SETITEMDATA:
            if (index < 0 || index >= l->count())
                return LB_ERR;
            l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qint64>(lParam));
            return 0;
        case LB_GETITEMDATA:
            if (index < 0 || index >= l->count())
                return LB_ERR;
            // An item whose data was never set gives 0.
            return l->item(index)->data(Qt::UserRole).value<qint64>();
        default:
            return defWindowProc(hwnd, message, wParam, lParam);
        }
    };
    return list;
}

}  // namespace

bool isControlClass(std::string_view name)
{
    return sameName(name, "STATIC") || sameName(name, "BUTTON") || sameName(name, "LISTBOX");
}

QWidget* createControl(const RecordPtr& record, QWidget* parent)
{
    QWidget* widget = nullptr;
    // Anything that is neither STATIC nor BUTTON becomes a list box, so callers should ask
    // isControlClass first.
    if (sameName(record->className, "STATIC"))
        widget = makeStatic(record, parent);
    else if (sameName(record->className, "BUTTON"))
        widget = makeButton(record, parent);
    else
        widget = makeListBox(record, parent);
    // makeListBox has set its own procedure by now and keeps it.
    if (!record->proc)
        record->proc = defWindowProc;
    auto* gate = new InputGate(record->handle, widget);
    widget->installEventFilter(gate);
    // Mouse events of a scroll area arrive at its viewport; a filter on the list alone would miss
    // presses on the items.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(gate);
    return widget;
}

bool dialogKey(Hwnd window, WPARAM vk)
{
    RecordPtr defaultButton;
    // The search runs to the end, so the last of several default buttons is used.
    for (const RecordPtr& child : childrenOf(window))
        if (sameName(child->className, "BUTTON") && (child->style & kButtonTypeMask) == BS_DEFPUSHBUTTON)
            defaultButton = child;
    if (!defaultButton)
        return false;
    // A disabled default button gets no click, yet Enter still counts as handled.
    if (vk == VK_RETURN && defaultButton->widget && defaultButton->widget->isEnabled())
        notifyParent(defaultButton, BN_CLICKED);
    else if (vk == VK_ESCAPE)
        sendMessage(window, WM_COMMAND, makeWParam(IDCANCEL, 0), 0);
    return vk == VK_RETURN || vk == VK_ESCAPE;
}

}  // namespace kv::win::detail
