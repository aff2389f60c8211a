// Qt key codes as Windows virtual keys.
#pragma once

#include "platform/win/win.h"

namespace kv::win::detail {

// 0 for keys without a virtual key here.
WPARAM virtualKey(int qtKey);

}  // namespace kv::win::detail
