#pragma once
// Finding items of a Qt Quick scene by object name, for tests that drive real windows.

#include <QQuickItem>
#include <QString>

namespace kvtest {

// The first item of that object name under root, root included, searched depth first; null if none.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = findItem(child, name))
            return hit;
    return nullptr;
}

// The visible item of that name highest up in the window (the first line of a list).
inline QQuickItem* topmost(QQuickItem* root, const QString& name)
{
    QQuickItem* best = nullptr;
    const auto visit = [&](auto&& self, QQuickItem* it) -> void {
        if (!it->isVisible())
            return;
        if (it->objectName() == name && (!best || it->mapToScene(QPointF()).y() < best->mapToScene(QPointF()).y()))
            best = it;
        for (QQuickItem* child : it->childItems())
            self(self, child);
    };
    visit(visit, root);
    return best;
}

}  // namespace kvtest
