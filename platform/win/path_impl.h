// The QPainterPath behind a Path.
#pragma once

#include "platform/win/win.h"

#include <QPainterPath>

#include <algorithm>

namespace kv::win {

struct Path::Impl {
    QPainterPath path;
    bool figureOpen = false;

    // Joins p to the open figure, or starts a figure at p.
    void connectTo(QPointF p);
};

// A rectangle with quarter-circle corners of the radius (held to half the shorter side).
QPainterPath roundRectPath(const RectF& r, float radius);

}  // namespace kv::win
