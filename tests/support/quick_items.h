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

}  // namespace kvtest
