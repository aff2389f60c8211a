/*
 * Holds a premultiplied ARGB image that starts fully transparent, for canvases to draw on and
 * callers to read.
 */
#include "platform/win/win.h"

#include <QImage>

#include <algorithm>

namespace kv::win {

// QImage makes a null image from a zero size, so Bitmap(0, 5) becomes 1 by 5.
Bitmap::Bitmap(int width, int height)
    : image_(std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied))
{
    image_->fill(Qt::transparent);
}

Bitmap::~Bitmap() = default;

int Bitmap::width() const
{
    return image_->width();
}

int Bitmap::height() const
{
    return image_->height();
}

Argb Bitmap::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return 0;
    return image_->pixel(x, y);
}

const QImage& Bitmap::image() const
{
    return *image_;
}

}  // namespace kv::win
