#pragma once
// A decoded thumbnail frame scaled once to the item that shows it, for its fill mode: only the part
// that falls inside the item, in device pixels, so that painting it is a 1:1 copy with no transform.

#include <QImage>
#include <QPointF>
#include <QSizeF>

struct TileFrame {
    QImage image;  // the visible part of the scaled frame, its device pixel ratio set
    QPointF at;  // where it goes in the item
    QSizeF itemSize;  // what it was made for
    int fillMode = -1;
    qreal devicePixelRatio = 0;

    bool madeFor(QSizeF size, int mode, qreal ratio) const
    {
        return size == itemSize && mode == fillMode && ratio == devicePixelRatio;
    }
};

// fillMode takes MjpegThumbItem::FillMode: Stretch fills the item, PreserveAspectFit shows the whole
// frame centred, PreserveAspectCrop covers the item and cuts what overflows, centred.
TileFrame scaleToTile(const QImage& frame, QSizeF itemSize, int fillMode, qreal devicePixelRatio);
