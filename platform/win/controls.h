// The standard controls ("STATIC", "BUTTON", "LISTBOX") as Qt widgets with window procedures.
#pragma once

#include "platform/win/window_record.h"

namespace kv::win::detail {

bool isControlClass(std::string_view name);
// Makes the control's widget under `parent` and gives the record its procedure.
QWidget* createControl(const RecordPtr& record, QWidget* parent);
// Enter clicks the default push button of the window, Esc sends IDCANCEL; false when the window has
// no default push button.
bool dialogKey(Hwnd window, WPARAM vk);

}  // namespace kv::win::detail
