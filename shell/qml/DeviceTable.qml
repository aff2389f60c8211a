import QtQuick
import QtQuick.Controls

// The table view of the wall's rows: one line per device with its probe state, lease and room.
Item {
    id: table
    objectName: "deviceTable"

    required property var page

    Rectangle {
        id: header
        width: parent.width
        height: 36
        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.04)

        Row {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 8

            Item { width: 28; height: 1 }
            Repeater {
                model: [["ID", 72], ["探测", 64], ["租约", 88], ["机房", 100], ["名称", -1], ["操作", 140]]
                Text {
                    textFormat: Text.PlainText
                    required property var modelData
                    width: modelData[1] >= 0 ? modelData[1] : header.width - 28 - 28 - 72 - 64 - 88 - 100 - 140 - 6 * 8
                    height: header.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: modelData[0] === "操作" ? Text.AlignRight : Text.AlignLeft
                    text: modelData[0]
                    color: Theme.textSecondary
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
    }

    ListView {
        id: lines
        objectName: "tableList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: app.devices.wall
        // Lines are made only for the rows in view. One built ahead of the view, still incubating when
        // a filter change resets the wall model, would be cancelled by its stale row number (Qt's
        // "DelegateModel::cancel: index out range"); this list stays alive, hidden, behind the wall.
        cacheBuffer: 0
        ScrollBar.vertical: ScrollBar { width: 8; policy: ScrollBar.AsNeeded }
        delegate: DeviceTableLine { page: table.page; width: lines.width }
    }
}
