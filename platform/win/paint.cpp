/*
 * Keeps a backing image for each window and turns invalid areas into WM_PAINT. Invalidating adds
 * to a region and queues paintNow; the procedure draws into the surface between beginPaint and
 * endPaint, which then has the widget copy the result to the screen. Finished frames can also be
 * handed in from other threads and are shown in place of the surface until cleared. The record's
 * lock guards the region, the flags and the presented frame, and is released before the procedure
 * is called.
 */
#include "platform/win/surface.h"

#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace kv::win {

namespace detail {

namespace {

QColor backgroundColour(const WindowRecord& record)
{
    if (record.background == ClassBackground::SystemWindow)
        return QApplication::palette().color(QPalette::Window);
    return Qt::black;
}

QRect toQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

// WM_PAINT waits behind posted messages; one is queued however often the window is invalidated.
void schedulePaint(const RecordPtr& record)
{
    {
        std::lock_guard guard(record->lock);
        if (record->paintQueued || record->invalid.isEmpty())
            return;
        record->paintQueued = true;
    }
    // A weak reference, so that a queued paint does not keep a destroyed window's record alive.
    std::weak_ptr<WindowRecord> weak = record;
    postToUi(
        [weak] {
            if (RecordPtr r = weak.lock()) {
                {
                    std::lock_guard guard(r->lock);
                    // Cleared before painting, so that an invalidation made during WM_PAINT can
                    // queue another one.
                    r->paintQueued = false;
                }
                paintNow(r);
            }
        },
        kPaintPriority);
}

void invalidate(const RecordPtr& record, const QRegion& area, bool erase)
{
    {
        std::lock_guard guard(record->lock);
        // Clipping to the surface means an area wholly outside it adds nothing and queues no
        // paint. An erase request stays set until the region is next taken or cleared, even if
        // later calls do not ask for one.
        record->invalid |= area & QRect(QPoint(0, 0), record->surface.size());
        record->eraseRequested = record->eraseRequested || erase;
    }
    schedulePaint(record);
}

}  // namespace

void resizeSurface(const RecordPtr& record, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const QSize old = record->surface.size();
    if (old == QSize(width, height))
        return;
    // An open canvas was made for the old surface, so it is closed before that surface is
    // replaced.
    record->paintCanvas.reset();
    // An image with a zero side is null and cannot be painted on, so each side is at least 1; the
    // invalid region below still uses the real size.
    QImage next(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    next.fill(backgroundColour(*record));
    {
        QPainter p(&next);
        // Source mode copies the old pixels with their alpha instead of blending them over the
        // background.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, record->surface);
    }
    QRegion fresh(0, 0, width, height);
    // A class with a redraw style repaints fully when that dimension changes. Otherwise only the
    // newly exposed part is invalid: growing from 100x50 to 120x50 leaves a strip of 20x50 at the
    // right, and shrinking leaves nothing.
    const bool redrawAll = ((record->classStyle & CS_HREDRAW) && old.width() != width)
        || ((record->classStyle & CS_VREDRAW) && old.height() != height);
    if (!redrawAll)
        fresh -= QRegion(0, 0, old.width(), old.height());
    {
        std::lock_guard guard(record->lock);
        // Swapped under the lock because invalidateRect and presentSize read the surface's size
        // from other threads.
        record->surface = next;
        record->invalid &= QRect(0, 0, width, height);
    }
    invalidate(record, fresh, true);
}

void paintNow(const RecordPtr& record)
{
    {
        std::lock_guard guard(record->lock);
        // The area may have been painted since this call was queued.
        if (record->invalid.isEmpty())
            return;
    }
    if (record->destroying || !record->widget)
        return;
    callProc(record, WM_PAINT, 0, 0);
    // A procedure that never validates would be sent WM_PAINT forever.
    if (record->paintCanvas) {
        // A paint the procedure left open is closed here, so its drawing still reaches the widget.
        // endPaint ignores the PaintStruct, so an empty one will do.
        PaintStruct ps;
        endPaint(record->handle, ps);
    } else {
        std::lock_guard guard(record->lock);
        record->invalid = QRegion();
        record->eraseRequested = false;
    }
}

void showSurface(const RecordPtr& record, QWidget* widget, const QRegion& area)
{
    QImage frame;
    {
        std::lock_guard guard(record->lock);
        // QImage shares its pixels, so this copy is cheap and lets the lock go before the drawing
        // starts.
        frame = record->presented;
    }
    QPainter p(widget);
    p.setClipRegion(area);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // A presented frame covers the whole window, so the surface under it would never be seen.
    if (frame.isNull()) {
        p.drawImage(0, 0, record->surface);
    } else if (frame.size() == widget->size()) {
        p.drawImage(0, 0, frame);
    } else {
        // Only while a resize has not reached the presenter yet.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(widget->rect(), frame);
    }
}

}  // namespace detail

using namespace detail;

bool invalidateRect(Hwnd window, const Rect* rect, bool erase)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->host)
        return false;
    QRegion area;
    {
        std::lock_guard guard(record->lock);
        // A null rectangle means the whole surface.
        area = rect ? QRegion(toQRect(*rect)) : QRegion(QRect(QPoint(0, 0), record->surface.size()));
    }
    invalidate(record, area, erase);
    return true;
}

Canvas* beginPaint(Hwnd window, PaintStruct& ps)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->host || !isUiThread())
        return nullptr;
    // Beginning again without ending closes the earlier paint first, so that its area is still
    // shown.
    if (record->paintCanvas)
        endPaint(window, ps);
    QRegion area;
    bool erase = false;
    {
        std::lock_guard guard(record->lock);
        area = record->invalid;
        erase = record->eraseRequested;
        // The region is taken and emptied at the start, so whatever is invalidated while the
        // procedure draws belongs to the next paint.
        record->invalid = QRegion();
        record->eraseRequested = false;
    }
    const QRect box = area.boundingRect();
    // Edges are exclusive, as in Rect; an empty region gives a rectangle of zeros.
    ps.paint = Rect{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    ps.erase = erase;
    record->paintCanvas = std::make_unique<Canvas>(record->surface);
    // Kept for endPaint, which updates just this part of the widget.
    record->m_paintArea = area;
    Region clip;
    for (const QRect& r : area)
        clip.rects.push_back(Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    record->paintCanvas->setClipRegion(clip);
    // The canvas travels in wParam, where Windows passes the device context. An answer of 0 means
    // the procedure did not erase, and ps.erase then leaves that to its painting code.
    if (erase && callProc(record, WM_ERASEBKGND, reinterpret_cast<WPARAM>(record->paintCanvas.get()), 0) == 0)
        ps.erase = true;
    else
        ps.erase = false;
    return record->paintCanvas.get();
}

void endPaint(Hwnd window, const PaintStruct&)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->paintCanvas)
        return;
    // The canvas is closed before the widget is asked to show the surface it was drawing on.
    record->paintCanvas.reset();
    if (record->widget)
        record->widget->update(record->m_paintArea);
}

bool presentImage(Hwnd window, const QImage& frame)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->host || frame.isNull())
        return false;
    bool queue = false;
    {
        std::lock_guard guard(record->lock);
        record->presented = frame;
        // Only the first frame since the last delivery queues an update; later ones just replace
        // the image. Three frames handed in before the UI thread gets there cause one update,
        // showing the third.
        queue = !record->presentQueued;
        record->presentQueued = true;
    }
    if (queue) {
        std::weak_ptr<WindowRecord> weak = record;
        postToUi([weak] {
            if (RecordPtr r = weak.lock()) {
                {
                    std::lock_guard guard(r->lock);
                    r->presentQueued = false;
                }
                if (r->widget)
                    r->widget->update();
            }
        });
    }
    return true;
}

bool presentBgra(Hwnd window, const std::uint8_t* pixels, int width, int height, int stride)
{
    // Rows may be padded but not short: a width of 100 needs a stride of at least 400 bytes.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return false;
    // Format_ARGB32 is B, G, R, A in memory on little-endian machines: the frame is copied once.
    const QImage view(pixels, width, height, stride, QImage::Format_ARGB32);
    // The view only borrows the caller's pixels, and the frame is drawn later, so it needs its own
    // copy before the caller reuses the buffer.
    return presentImage(window, view.copy());
}

QSize presentSize(Hwnd window)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->host)
        return {};
    std::lock_guard guard(record->lock);
    return record->surface.size();
}

bool clearPresentation(Hwnd window)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->host)
        return false;
    {
        std::lock_guard guard(record->lock);
        record->presented = QImage();
    }
    std::weak_ptr<WindowRecord> weak = record;
    // Widgets may be touched only on the UI thread, so the repaint that brings the surface back is
    // posted there.
    postToUi([weak] {
        if (RecordPtr r = weak.lock(); r && r->widget)
            r->widget->update();
    });
    return true;
}

}  // namespace kv::win
