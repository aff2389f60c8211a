/*
 * Scales a decoded frame to the size its item needs on screen and cuts away what falls outside, so
 * the costly smooth scaling is done before painting.
 */
#include "devices/tile_frame.h"

#include "devices/mjpeg_thumb_item.h"

#include <QRectF>

#include <algorithm>

TileFrame scaleToTile(const QImage& frame, QSizeF itemSize, int fillMode, qreal devicePixelRatio)
{
    // The inputs are recorded even when there is nothing to draw, so madeFor also recognises an
    // empty result.
    TileFrame tile;
    tile.itemSize = itemSize;
    tile.fillMode = fillMode;
    tile.devicePixelRatio = devicePixelRatio;
    const QRectF item(QPointF(0, 0), itemSize);
    if (frame.isNull() || item.isEmpty())
        return tile;
    QRectF target = item;
    if (fillMode == MjpegThumbItem::PreserveAspectFit || fillMode == MjpegThumbItem::PreserveAspectCrop) {
        const qreal sx = itemSize.width() / frame.width();
        const qreal sy = itemSize.height() / frame.height();
        // A 200x100 frame in a 100x100 item: fit scales by 0.5 to 100x50 at y 25, crop by 1 to
        // 200x100 at x -50.
        const qreal scale = fillMode == MjpegThumbItem::PreserveAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const QSizeF size(frame.width() * scale, frame.height() * scale);
        target = QRectF(QPointF((itemSize.width() - size.width()) / 2, (itemSize.height() - size.height()) / 2), size);
    }
    const QSize scaledSize = (target.size() * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    const QImage scaled = frame.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRectF visible = target.intersected(item);
    // In that crop at a pixel ratio of 2, the cut starts at x 100 and is 200x200.
    const QRect cut =
        QRectF((visible.topLeft() - target.topLeft()) * devicePixelRatio, visible.size() * devicePixelRatio)
            .toRect()
            .intersected(scaled.rect());
    tile.image = cut == scaled.rect() ? scaled : scaled.copy(cut);
    tile.image.setDevicePixelRatio(devicePixelRatio);
    tile.at = visible.topLeft();
    return tile;
}
