import QtQuick
import "LeaseText.js" as Lease

// A device of the personal rail: the on-wall box, the title with an edit icon and a status dot, and
// the id with the lease text. The on-wall state is read live from the model, not from the row.
Item {
    id: row

    property var page
    property string deviceId: ""
    property string name: ""
    property string room: ""
    property string status: ""
    property string probeSeverity: ""

    readonly property bool onWall: app.devices.onWallCount >= 0 && app.devices.isOnWall(deviceId)
    readonly property string title: {
        const r = room.trim();
        const shownRoom = r === "-" || r === "—" ? "" : r;
        const n = name.trim() !== "" ? name.trim() : deviceId;
        return shownRoom !== "" && shownRoom !== "常用" && n.indexOf(shownRoom) < 0 ? n + " (" + shownRoom + ")" : n;
    }
    readonly property string nick: {
        const n = name.trim();
        return n === "" || n === deviceId || n === "#" + deviceId ? "" : n;
    }
    readonly property var lease: Lease.describe(status)
    readonly property bool online: {
        const s = probeSeverity.trim();
        return s !== "掉线" && s !== "严重" && s !== "重大";
    }

    objectName: "treeRow_" + deviceId
    width: parent ? parent.width : 0
    height: Math.max(40, lines.implicitHeight + 10)

    Rectangle {
        x: page.deviceTreeIndent
        width: parent.width - x
        height: parent.height
        radius: 6
        color: row.onWall ? Qt.rgba(page.deviceGreen.r, page.deviceGreen.g, page.deviceGreen.b, Theme.isDark ? 0.15 : 0.08)
                          : "transparent"
    }

    MouseArea {
        id: rowInput
        anchors.fill: parent
        anchors.leftMargin: page.deviceTreeIndent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                row.page.openCtxFor(row.deviceId, rowInput, mouse.x, mouse.y);
            else
                app.devices.toggleOnWall(row.deviceId);
        }
    }

    Row {
        x: page.deviceTreeIndent + 6
        y: 5
        width: parent.width - x - 8
        spacing: 7

        TreeCheck {
            objectName: "treeCheck"
            on: row.onWall
            tone: row.page.deviceGreen
            onClicked: app.devices.toggleOnWall(row.deviceId)
        }

        Column {
            id: lines
            width: parent.width - 25
            Row {
                width: parent.width
                height: 18
                spacing: 5
                Text {
                    textFormat: Text.PlainText
                    width: Math.min(implicitWidth, parent.width - 30)
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: row.title
                    color: row.page.deviceGreen
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                LineIcon {
                    objectName: "treeEdit"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: "edit"
                    stroke: Theme.textSecondary
                    TapHandler { onTapped: row.page.openRemark(row.deviceId, row.nick) }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: row.online ? row.page.deviceGreen
                                      : Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.35)
                }
            }
            Row {
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: "ID:" + row.deviceId
                    color: Theme.textSecondary
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "treeLease"
                    text: row.lease.text
                    color: row.lease.urgent ? Theme.primary : row.page.deviceGreen
                    font.pixelSize: 11
                }
            }
        }
    }
}
