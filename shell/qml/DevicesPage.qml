import QtQuick

// The devices page (page "devices"): a header with the group-control room and three counters, and
// the device wall filling the rest.
Item {
    id: page
    objectName: "devicesPage"

    component CounterPill: Rectangle {
        property alias text: label.text
        property bool tinted: false
        height: 26
        width: label.implicitWidth + 22
        radius: 13
        color: tinted ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16)
                      : Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
        border.width: 1
        border.color: tinted ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.45) : Theme.border
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.centerIn: parent
            color: parent.tinted ? Theme.primary : Theme.textSecondary
            font.pixelSize: Theme.fontCaption
            font.bold: true
        }
    }

    Item {
        id: header
        width: parent.width
        height: 32

        Row {
            anchors.left: parent.left
            anchors.right: counters.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Text {
                id: title
                textFormat: Text.PlainText
                text: "设备"
                color: Theme.textPrimary
                font.pixelSize: Theme.fontTitle
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "groupInfoText"
                visible: app.groupInfo !== ""
                anchors.baseline: title.baseline
                width: Math.min(implicitWidth, parent.width - title.width)
                elide: Text.ElideRight
                text: " · " + app.groupInfo
                color: Theme.textSecondary
                font.pixelSize: Theme.fontBody
            }
        }

        Row {
            id: counters
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            CounterPill {
                objectName: "onWallPill"
                visible: app.role === "user"
                text: "上墙 " + app.devices.onWallCount
            }
            CounterPill {
                objectName: "selectedPill"
                text: "已选 " + app.devices.selectedCount
            }
            CounterPill {
                objectName: "castPill"
                tinted: app.openCastCount > 0
                text: "开画 " + app.openCastCount + "/" + app.maxCasts
            }
        }
    }

    DeviceWall {
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        backdropColor: Theme.pageBg
    }
}
