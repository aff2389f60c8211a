import QtQuick

// One device card of the wall: the live screen, the caption bar (portrait) or side bar (landscape),
// the menu button and the selection frame. Left clicks are decided by the wall's marquee layer above;
// the card itself takes only hovering and right clicks.
Item {
    id: card

    required property var page
    required property string deviceId
    required property string name
    required property bool selected
    required property string probeSeverity

    readonly property bool landscape: card.page.thumbPose === "landscape"
    readonly property string nick: {
        const n = name.trim();
        return n === "" || n === deviceId || n === "#" + deviceId ? "" : n;
    }
    readonly property bool lit: screenHover.hovered || captionHover.hovered
    readonly property color green: card.page.deviceGreen

    width: card.page.wallCellW
    height: card.page.wallCellH

    Item {
        id: face
        objectName: "cardFace"
        anchors.fill: parent
        anchors.margins: 10
        clip: true

        Item {
            id: screen
            width: face.width - card.page.wallRailW
            height: card.page.wallScreenH
            scale: card.lit ? 1.02 : 1
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

            Rectangle { anchors.fill: parent; color: Theme.previewBg }

            DeviceThumb {
                anchors.centerIn: parent
                width: card.landscape ? parent.height : parent.width
                height: card.landscape ? parent.width : parent.height
                rotation: card.landscape ? -90 : 0
                sbid: card.deviceId
                probeSeverity: card.probeSeverity
            }

            Rectangle {
                anchors.fill: parent
                visible: !card.selected
                color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.18 : 0.04)
            }

            HoverHandler { id: screenHover }
        }

        Rectangle {
            width: 26
            height: 26
            radius: 8
            x: screen.width - width - 6
            y: 6
            color: Qt.rgba(0, 0, 0, 0.45)
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "⋯"
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
        }

        Rectangle {
            id: sideBar
            visible: card.landscape
            width: card.page.wallRailW
            height: face.height
            anchors.right: parent.right
            color: Theme.isDark ? "#1A1D24" : "#F4F5F7"

            Rectangle {
                width: 1
                height: parent.height
                color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : "#E8E3DA"
            }
            LineIcon {
                name: "fullscreen"
                width: 14
                height: 14
                weight: 1.5
                y: 8
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: Math.max(0, face.height - 30)
                rotation: -90
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: "ID: " + card.deviceId + "  名称: " + (card.nick !== "" ? card.nick : "未命名")
                color: Theme.textPrimary
                font.pixelSize: 11
                font.bold: true
            }
        }

        Rectangle {
            id: caption
            visible: !card.landscape
            width: face.width
            height: 44
            anchors.bottom: parent.bottom
            color: card.selected ? Qt.rgba(card.green.r, card.green.g, card.green.b, Theme.isDark ? 0.18 : 0.10)
                                 : (Theme.isDark ? "#1A1D24" : "#F8F9FA")
            Behavior on color { ColorAnimation { duration: 150 } }

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : "#E8E3DA"
            }

            Row {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7

                Rectangle {
                    width: 15
                    height: 15
                    radius: 3.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: card.selected ? card.green : "transparent"
                    border.width: 1.2
                    border.color: card.selected ? card.green : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.28) : "#C4B8A8")
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: card.selected
                        text: "✓"
                        color: "white"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: caption.width - 8 - 15 - 7 - (card.page.staffTools ? 8 : 4 + 26 + 6)
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: card.nick !== "" ? card.nick : "未命名"
                        color: Theme.textPrimary
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: "#" + card.deviceId
                        color: "#8B94A3"
                        font.pixelSize: 10
                    }
                }
            }

            Rectangle {
                visible: !card.page.staffTools
                width: 26
                height: 26
                radius: 13
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16)
                LineIcon {
                    anchors.centerIn: parent
                    name: "edit"
                    width: 14
                    height: 14
                    weight: 1.5
                }
            }

            HoverHandler { id: captionHover }
        }

        // The face clips square; these round its corners off against the page behind the wall.
        Repeater {
            model: 4
            CardCorner {
                required property int index
                corner: index
                arc: 12
                ink: card.page.backdropColor
                x: index % 2 === 0 ? 0 : face.width - width
                y: index < 2 ? 0 : face.height - height
            }
        }
    }

    Rectangle {
        anchors.fill: face
        radius: 12
        color: "transparent"
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? card.green : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : "#E8E3DA")
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => card.page.openCtxFor(card.deviceId, card, point.position.x, point.position.y)
    }
}
