/*
 * Builds a QPainterPath figure by figure, with figureOpen deciding how each segment attaches.
 * While a figure is open, a new segment is joined to the current position by a line; otherwise it
 * moves there first. Whole shapes such as rectangles and ellipses are added as closed outlines and
 * leave no figure open, so the next segment starts afresh.
 */
#include "platform/win/path_impl.h"

namespace kv::win {

Path::Path()
    : impl_(std::make_unique<Impl>())
{
}
Path::~Path() = default;
// Copies the Impl, so the two paths can be changed independently afterwards.
Path::Path(const Path& other)
    : impl_(std::make_unique<Impl>(*other.impl_))
{
}

Path& Path::operator=(const Path& other)
{
    *impl_ = *other.impl_;
    return *this;
}

void Path::Impl::connectTo(QPointF p)
{
    if (!figureOpen) {
        path.moveTo(p);
        figureOpen = true;
    } else if (path.currentPosition() != p) {
        path.lineTo(p);
    }
}

void Path::startFigure()
{
    impl_->figureOpen = false;
}

void Path::closeFigure()
{
    if (impl_->figureOpen)
        impl_->path.closeSubpath();
    impl_->figureOpen = false;
}

void Path::addLine(float x1, float y1, float x2, float y2)
{
    impl_->connectTo(QPointF(x1, y1));
    impl_->path.lineTo(x2, y2);
}

void Path::addLines(const std::vector<PointF>& points)
{
    for (const PointF& p : points)
        impl_->connectTo(QPointF(p.x, p.y));
}

void Path::addArc(float x, float y, float width, float height, float startAngle, float sweepAngle)
{
    // Qt counts angles counter-clockwise on screen, GDI+ clockwise.
    const QRectF box(x, y, width, height);
    // arcTo draws a line from the current position to the arc's start, which joins an open figure;
    // a new one must move there first to avoid a stray line.
    if (!impl_->figureOpen) {
        impl_->path.arcMoveTo(box, -startAngle);
        impl_->figureOpen = true;
    }
    impl_->path.arcTo(box, -startAngle, -sweepAngle);
}

void Path::addBezier(PointF p1, PointF c1, PointF c2, PointF p2)
{
    impl_->connectTo(QPointF(p1.x, p1.y));
    impl_->path.cubicTo(QPointF(c1.x, c1.y), QPointF(c2.x, c2.y), QPointF(p2.x, p2.y));
}

void Path::addRectangle(const RectF& r)
{
    impl_->path.addRect(QRectF(r.x, r.y, r.width, r.height));
    impl_->figureOpen = false;
}

void Path::addEllipse(const RectF& r)
{
    impl_->path.addEllipse(QRectF(r.x, r.y, r.width, r.height));
    impl_->figureOpen = false;
}

void Path::addRoundRect(const RectF& r, float radius)
{
    impl_->path.addPath(roundRectPath(r, radius));
    impl_->figureOpen = false;
}

QPainterPath roundRectPath(const RectF& r, float radius)
{
    QPainterPath path;
    const float limit = std::min(r.width, r.height) / 2.0f;
    // The inner max keeps clamp's bounds in order when a side is negative. A 10 x 4 rectangle with
    // radius 8 gets 2.
    const float rad = std::clamp(radius, 0.0f, std::max(limit, 0.0f));
    path.addRoundedRect(QRectF(r.x, r.y, r.width, r.height), rad, rad);
    return path;
}

}  // namespace kv::win
