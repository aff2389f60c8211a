// The Qt side of a window, for code that is itself written on Qt (tests, Qt-based presenters).
#pragma once

#include "platform/win/win.h"

#include <QImage>

class QWidget;

namespace kv::win {

// The widget behind a window of this process, or null.
QWidget* qtWidget(Hwnd window);
// PrintWindow: what the window shows now, its children and presented frame included.
QImage printWindow(Hwnd window);

}  // namespace kv::win
