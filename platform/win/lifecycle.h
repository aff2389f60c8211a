// What a window leaves behind in the layer's services when it is destroyed.
#pragma once

#include "platform/win/win.h"

namespace kv::win::detail {

void forgetTimers(Hwnd window);
void forgetCapture(Hwnd window);

}  // namespace kv::win::detail
