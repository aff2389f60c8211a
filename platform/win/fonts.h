// Windows UI font families mapped to the fonts installed here.
#pragma once

#include "platform/win/win.h"

#include <QFont>

namespace kv::win::detail {

// "Microsoft YaHei UI" and its kin fall back to an installed CJK font.
void setUpFontFamilies();
QFont toQFont(const Font& font);

}  // namespace kv::win::detail
