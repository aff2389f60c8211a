import QtQuick
import QtQml.Models

// A device card of the workbench grid: a still of the screen with a status pill, the nickname and
// the id line. Click opens the viewer, press and hold ticks it, the right button opens the menu.
Item {
    id: cell

    required property var home
    required property string deviceId
    required property string name
    required property string status
    required property bool selected
    required property bool castOpen
    required property var probeSeverity

    readonly property string severity: probeSeverity === undefined || probeSeverity === null ? "" : String(probeSeverity)
    readonly property int days: home.daysLeft(status)
    readonly property int slot: home.homeSlot(name, deviceId, DelegateModel.itemsIndex)
    readonly property string nickname: {
        const n = name.trim();
        return n === "" || n === deviceId || n === "#" + deviceId ? "未命名" : n;
    }
    readonly property bool hovered: card.hovered

    objectName: "homeCard" + slot

    ElevatedCard {
        id: card
        x: 4
        y: 6
        width: cell.width - 8
        height: cell.height - 16
        interactive: true
        selected: cell.selected
        border.width: cell.selected || cell.hovered ? 1.5 : (Theme.isDark ? 1 : 0)
        border.color: cell.selected ? Theme.primary
                      : cell.hovered ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.5)
                      : Qt.rgba(1, 1, 1, 0.08)

        Item {
            id: preview
            objectName: "homePreview"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 100
            height: 168
            scale: cell.hovered ? 1.02 : 1
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Theme.previewBg
                clip: true
                DeviceThumb {
                    anchors.fill: parent
                    sbid: cell.deviceId
                    probeSeverity: cell.severity
                    live: false
                }
                Rectangle {
                    anchors.fill: parent
                    color: "black"
                    opacity: cell.selected ? 0 : 0.12
                }
            }

            // The pill's tint alone is lost on a bright still.
            Rectangle {
                anchors.fill: pill
                radius: pill.radius
                color: Qt.rgba(0, 0, 0, 0.55)
            }
            StatusPill {
                id: pill
                objectName: "homePill"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 4
                text: cell.castOpen ? "出画" : cell.home.probeOffline(cell.severity) ? "维护中" : cell.days < 0 ? "到期" : "在线"
                tone: cell.castOpen ? Theme.primary
                                    : cell.home.probeOffline(cell.severity) || cell.days < 0 ? Theme.danger : Theme.success
            }
        }

        Column {
            anchors.top: preview.bottom
            anchors.topMargin: 8
            x: 6
            width: parent.width - 12
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "homeNickname"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: cell.nickname
                color: Theme.textPrimary
                font.pixelSize: Theme.fontBody
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "homeIdLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: "#" + cell.deviceId + (cell.days >= 0 && cell.days <= 3660 ? " · 剩 " + cell.days + " 天" : "")
                color: cell.days >= 0 && cell.days <= cell.home.warnDays ? Theme.primary : Theme.textSecondary
                font.pixelSize: 11
            }
        }

        MouseArea {
            id: cardInput
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onClicked: (mouse) => {
                if (mouse.button === Qt.LeftButton)
                    app.openCast(cell.deviceId);
            }
            onPressAndHold: (mouse) => {
                if (mouse.button === Qt.LeftButton)
                    app.toggleSelect(cell.deviceId);
            }
            onReleased: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    cell.home.openMenuAt(cell.deviceId, cardInput, mouse.x, mouse.y);
            }
        }
    }
}
