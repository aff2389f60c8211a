#pragma once
// Input lines of the viewer's test build (tests/e2e/viewer/viewer_for_tests.cpp) that press its chrome
// at the window's first size (video area 340 x 604) and pick items of its dark menus.

#include <QString>

namespace kvtest {

// A left press on side button 0 ("设置") to 6 ("多任务").
inline QString sideButtonLine(int index)
{
    static constexpr int kCentreY[] = {111, 165, 219, 273, 327, 547, 601};
    return QStringLiteral("chrome 365 %1").arg(kCentreY[index]);
}

inline QString qualityChipLine()
{
    return QStringLiteral("chrome 365 75");
}

// An item of the open dark menu: items from y 8, 40 high, 9 more per separator above it.
inline QString menuItemLine(int index, int separatorsBefore = 0)
{
    return QStringLiteral("menu 100 %1").arg(8 + 40 * index + 9 * separatorsBefore + 20);
}

}  // namespace kvtest
