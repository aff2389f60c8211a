#pragma once
// The shell's MjpegThumbItem, counting the frames it paints. A tile repaints only when it has a newly
// decoded frame (at most every 500 ms), so paints count the frames decoded and shown.

#include "devices/mjpeg_thumb_item.h"

class CountingThumb : public MjpegThumbItem {
    Q_OBJECT
public:
    using MjpegThumbItem::MjpegThumbItem;

    static inline qint64 painted = 0;

    void paint(QPainter* painter) override
    {
        ++painted;
        MjpegThumbItem::paint(painter);
    }
};
