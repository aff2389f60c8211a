// Registered window classes.
#pragma once

#include "platform/win/win.h"

#include <optional>

namespace kv::win::detail {

std::optional<WindowClass> findClass(std::string_view name);

}  // namespace kv::win::detail
