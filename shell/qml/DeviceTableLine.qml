import QtQuick
import "LeaseText.js" as Lease

// One line of the device table. A single left click on the line does nothing; a double click opens
// the cast viewer and a right click the device menu.
Rectangle {
    id: line
    objectName: "tableLine"

    required property var page
    required property string deviceId
    required property string name
    required property string room
    required property string status
    required property bool selected
    required property string probeSeverity

    readonly property bool offline: {
        const s = probeSeverity.trim();
        return s === "掉线" || s === "严重" || s === "重大";
    }

    height: 44
    color: selected ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06) : "transparent"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onDoubleClicked: (mouse) => { if (mouse.button === Qt.LeftButton) app.openCast(line.deviceId) }
        onClicked: (mouse) => { if (mouse.button === Qt.RightButton) line.page.openCtxFor(line.deviceId, line, mouse.x, mouse.y) }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8

        Item {
            width: 28
            height: parent.height
            Rectangle {
                objectName: "tableCheck"
                width: 15
                height: 15
                radius: 3.5
                anchors.verticalCenter: parent.verticalCenter
                color: line.selected ? Theme.primary : "transparent"
                border.width: 1
                border.color: line.selected ? Theme.primary : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.28) : "#C4B8A8")
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: line.selected
                    text: "✓"
                    color: Theme.onPrimary
                    font.pixelSize: 11
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: app.toggleSelect(line.deviceId)
                }
            }
        }

        TableCell { width: 72; text: "#" + line.deviceId; color: Theme.textPrimary }
        TableCell {
            objectName: "tableProbe"
            width: 64
            text: line.offline ? "维护中" : "正常"
            color: line.offline ? Theme.danger : Theme.success
            font.bold: true
        }
        TableCell { width: 88; text: Lease.describe(line.status).text; color: Theme.textSecondary }
        TableCell { width: 100; text: line.room; color: Theme.textSecondary }
        TableCell {
            width: line.width - 28 - 28 - 72 - 64 - 88 - 100 - 140 - 6 * 8
            text: line.name
            color: Theme.textPrimary
        }

        Item {
            width: 140
            height: parent.height
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                TableLink { text: "截一张"; onClicked: app.snapshotDevice(line.deviceId) }
                TableLink { text: "打开"; onClicked: app.openCast(line.deviceId) }
            }
        }
    }

    Rectangle {
        width: parent.width
        height: 1
        anchors.bottom: parent.bottom
        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.05)
    }
}
