/*
 * Draws shapes, text and images onto a QImage through one QPainter that lives as long as the
 * canvas. Calls convert the layer's rectangles, pens and colours to Qt types and hand them to that
 * painter. The clip is kept as a region beside the painter so that rectangles can be subtracted
 * from it later, and each change passes the whole region on. Calls that set a pen, font or
 * composition mode save and restore the painter, so they leave nothing behind for the next one.
 */
#include "platform/win/fonts.h"
#include "platform/win/path_impl.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>

namespace kv::win {

namespace {

QColor toColour(Argb c)
{
    return QColor::fromRgba(c);
}

// Passes a size because QRect built from two corners counts the far corner as inside, which would
// add a pixel each way.
QRect toQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

QRectF toQRectF(const RectF& r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

// Caps other than round and square come out flat, and joins other than round and bevel come out
// mitred.
QPen toQPen(const Pen& pen)
{
    QPen p(toColour(pen.colour), pen.width);
    p.setCapStyle(pen.cap == LineCap::Round ? Qt::RoundCap : pen.cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    p.setJoinStyle(pen.join == LineJoin::Round       ? Qt::RoundJoin
                       : pen.join == LineJoin::Bevel ? Qt::BevelJoin
                                                     : Qt::MiterJoin);
    p.setMiterLimit(10);  // GDI+'s default
    return p;
}

Qt::Alignment toAlignment(UINT format)
{
    // Left and top are the defaults. The horizontal choice replaces this value, while the vertical
    // one is added to it: DT_RIGHT with DT_VCENTER gives AlignRight | AlignVCenter. Centre wins if
    // both centre and right or bottom are set.
    Qt::Alignment a = Qt::AlignLeft;
    if (format & DT_CENTER)
        a = Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        a = Qt::AlignRight;
    if (format & DT_VCENTER)
        a |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

}  // namespace

struct Canvas::Impl {
    explicit Impl(QImage& target)
        : target(target)
        , painter(&target)
    {
    }

    // Only a reference: the image must outlive the canvas, whose painter stays active on it until
    // destruction.
    QImage& target;
    QPainter painter;
    QRegion clip;
    // Tells "no clip" apart from an empty clip region, since both leave clip empty.
    bool clipped = false;

    void applyClip()
    {
        painter.setClipRegion(clip);
        painter.setClipping(true);
    }
};

Canvas::Canvas(Bitmap& target)
    : Canvas(*target.image_)
{
}

Canvas::Canvas(QImage& target)
    : impl_(std::make_unique<Impl>(target))
{
    setAntialias(true);
}

Canvas::~Canvas() = default;

void Canvas::setAntialias(bool on)
{
    impl_->painter.setRenderHint(QPainter::Antialiasing, on);
    impl_->painter.setRenderHint(QPainter::TextAntialiasing, on);
    impl_->painter.setRenderHint(QPainter::SmoothPixmapTransform, on);
}

void Canvas::setClipRect(const Rect& r)
{
    impl_->clip = QRegion(toQRect(r));
    impl_->clipped = true;
    impl_->applyClip();
}

void Canvas::setClipRegion(const Region& region)
{
    // The union of the rectangles; a region without rectangles gives an empty clip, not an absent
    // one.
    QRegion clip;
    for (const Rect& r : region.rects)
        clip |= toQRect(r);
    impl_->clip = clip;
    impl_->clipped = true;
    impl_->applyClip();
}

void Canvas::excludeClipRect(const Rect& r)
{
    // Without a clip the whole image is the starting point, as subtracting from an empty region
    // would leave it empty. On a 100 by 50 image, excluding {0, 0, 100, 10} leaves the lower 40
    // rows.
    if (!impl_->clipped)
        impl_->clip = QRegion(impl_->target.rect());
    impl_->clip -= toQRect(r);
    impl_->clipped = true;
    impl_->applyClip();
}

void Canvas::resetClip()
{
    impl_->clip = QRegion();
    impl_->clipped = false;
    impl_->painter.setClipping(false);
}

void Canvas::clear(Argb colour)
{
    QPainter& p = impl_->painter;
    p.save();
    // Source mode replaces the pixels, alpha included, so clearing to 0 makes them transparent;
    // blending would leave them as they were. The clip still applies.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(impl_->target.rect(), toColour(colour));
    p.restore();
}

void Canvas::fillRect(const Rect& r, Argb colour)
{
    impl_->painter.fillRect(toQRect(r), toColour(colour));
}

void Canvas::fillRoundRect(const RectF& r, float radius, Argb colour)
{
    impl_->painter.fillPath(roundRectPath(r, radius), toColour(colour));
}

void Canvas::strokeRoundRect(const RectF& r, float radius, const Pen& pen)
{
    impl_->painter.strokePath(roundRectPath(r, radius), toQPen(pen));
}

void Canvas::fillEllipse(const RectF& r, Argb colour)
{
    QPainterPath path;
    path.addEllipse(toQRectF(r));
    impl_->painter.fillPath(path, toColour(colour));
}

void Canvas::strokeEllipse(const RectF& r, const Pen& pen)
{
    QPainterPath path;
    path.addEllipse(toQRectF(r));
    impl_->painter.strokePath(path, toQPen(pen));
}

void Canvas::drawLine(PointF from, PointF to, const Pen& pen)
{
    QPainter& p = impl_->painter;
    p.save();
    p.setPen(toQPen(pen));
    p.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
    p.restore();
}

void Canvas::fillPath(const Path& path, Argb colour)
{
    impl_->painter.fillPath(path.impl_->path, toColour(colour));
}

void Canvas::strokePath(const Path& path, const Pen& pen)
{
    impl_->painter.strokePath(path.impl_->path, toQPen(pen));
}

void Canvas::drawText(std::string_view text, const RectF& box, const Font& font, Argb colour, UINT format)
{
    const QFont qfont = detail::toQFont(font);
    // A string_view need not end in a nul, so its size is passed along.
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Shortened before drawing, with the same font that draws it, so that the measured width
    // holds.
    if (format & DT_END_ELLIPSIS)
        shown = QFontMetricsF(qfont).elidedText(shown, Qt::ElideRight, box.width);
    int flags = int(toAlignment(format));
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    QPainter& p = impl_->painter;
    p.save();
    p.setFont(qfont);
    p.setPen(toColour(colour));
    p.drawText(toQRectF(box), flags, shown);
    p.restore();
}

// Measures without the painter but through the same toQFont as drawText, so both agree on the
// font.
float Canvas::measureText(std::string_view text, const Font& font)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return static_cast<float>(QFontMetricsF(detail::toQFont(font)).horizontalAdvance(s));
}

// Shortens as drawText does for DT_END_ELLIPSIS, and returns the text unchanged when it fits.
std::string Canvas::fitText(std::string_view text, const Font& font, float width)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return QFontMetricsF(detail::toQFont(font)).elidedText(s, Qt::ElideRight, width).toStdString();
}

void Canvas::drawBitmap(const Bitmap& bitmap, int x, int y)
{
    QPainter& p = impl_->painter;
    p.save();
    // Copies alpha as well: transparent pixels of the bitmap overwrite what is below them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(x, y, bitmap.image());
    p.restore();
}

// Scales the image to the target rectangle and blends it, unlike drawBitmap.
void Canvas::drawImage(const QImage& image, const Rect& target)
{
    impl_->painter.drawImage(toQRect(target), image);
}

void Canvas::drawBgra(const std::uint8_t* pixels, int width, int height, int stride, const Rect& target)
{
    // Four bytes a pixel: a width of 10 needs a stride of at least 40. Negative strides, used for
    // bottom-up rows, are refused here too.
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return;
    // Format_ARGB32 is B, G, R, A in memory on little-endian machines.
    impl_->painter.drawImage(toQRect(target), QImage(pixels, width, height, stride, QImage::Format_ARGB32));
}

}  // namespace kv::win
