// The cast window's chrome painted once and kept between paints. It is painted again whole when
// anything it shows changes, and only inside the statistics box when nothing but the frame gap did
// (every second while video plays), so the large anti-aliased body and border are not filled again
// for a few changed pixels. UI thread only.
#pragma once

#include "cast/ui/chrome_paint.h"

#include <memory>
#include <optional>

namespace kvcast {

class ChromeCache {
public:
    // The chrome of view in a bitmap of size (the client), brought up to date.
    const kv::win::Bitmap& picture(const ChromeView& view, kv::win::Point size);

private:
    std::unique_ptr<kv::win::Bitmap> m_bitmap;
    std::optional<ChromeView> m_painted;  // what the bitmap shows
};

}  // namespace kvcast
