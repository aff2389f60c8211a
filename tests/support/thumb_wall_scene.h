#pragma once
// Twenty of the shell's DeviceThumb tiles in a five-column grid, named "tile0".."tile19", showing the
// device ids set in the window's "ids" property. Load it with loadShellScene.

#include <QByteArray>

namespace kvtest {

inline constexpr int kThumbWallTiles = 20;

inline const QByteArray kThumbWallScene = R"(
import QtQuick
Window {
    width: 5 * 120; height: 4 * 208; visible: true
    property var ids: []
    Grid {
        columns: 5; spacing: 8
        Repeater {
            model: ids
            DeviceThumb { objectName: "tile" + index; sbid: modelData; width: 112; height: 200 }
        }
    }
}
)";

}  // namespace kvtest
