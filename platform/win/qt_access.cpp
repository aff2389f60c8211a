/*
 * Finds the widget behind a window handle and grabs it as an image, which is null off the UI
 * thread or without a widget.
 */
#include "platform/win/qt_access.h"

#include "platform/win/gui_thread.h"
#include "platform/win/window_record.h"

namespace kv::win {

QWidget* qtWidget(Hwnd window)
{
    detail::RecordPtr record = detail::findRecord(window);
    return record ? record->widget.data() : nullptr;
}

QImage printWindow(Hwnd window)
{
    QWidget* widget = detail::isUiThread() ? qtWidget(window) : nullptr;
    return widget ? widget->grab().toImage() : QImage();
}

}  // namespace kv::win
