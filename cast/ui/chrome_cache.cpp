#include "cast/ui/chrome_cache.h"

namespace kvcast {

namespace win = kv::win;

namespace {

bool onlyGapDiffers(const ChromeView& painted, const ChromeView& view)
{
    ChromeView same = painted;
    same.status.statGapMs = view.status.statGapMs;
    return same == view;
}

}  // namespace

const win::Bitmap& ChromeCache::picture(const ChromeView& view, win::Point size)
{
    if (!m_bitmap || m_bitmap->width() != size.x || m_bitmap->height() != size.y) {
        m_bitmap = std::make_unique<win::Bitmap>(size.x, size.y);
        m_painted.reset();
    }
    if (m_painted && *m_painted == view)
        return *m_bitmap;
    win::Canvas canvas(*m_bitmap);
    // Clipped to the box, every layer under and over it is drawn again there, in the same order.
    if (m_painted && onlyGapDiffers(*m_painted, view))
        canvas.setClipRect(view.layout.stats);
    paintChrome(canvas, view);
    m_painted = view;
    return *m_bitmap;
}

}  // namespace kvcast
