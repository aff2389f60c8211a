import QtQuick
import QtQuick.Controls
import "LegalCopy.js" as LegalCopy

// One legal text over the dimmed window; closed by the dim area, "关闭" or Escape.
Popup {
    id: legal

    property string kind: "terms"

    readonly property string docTitle: LegalCopy.titleOf(kind)
    readonly property var sections: LegalCopy.sectionsOf(kind)
    readonly property bool dark: Theme.isDark

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(720, (parent ? parent.width : 768) - 48)
    height: Math.min((parent ? parent.height : 768) - 48, 720)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    onAboutToShow: body.contentY = 0

    background: Rectangle {
        radius: 12
        color: legal.dark ? "#151A24" : "#FFFFFF"
        border.width: legal.dark ? 0 : 1
        border.color: Theme.border
    }

    contentItem: Item {
        Item {
            id: header
            width: parent.width
            height: 48
            Text {
                textFormat: Text.PlainText
                objectName: "legalTitle"
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: closeLink.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: legal.docTitle
                color: Theme.textPrimary
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                id: closeLink
                textFormat: Text.PlainText
                objectName: "legalClose"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: "关闭"
                color: Theme.primary
                font.pixelSize: 13
                font.underline: closeArea.containsMouse
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    anchors.margins: -8
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: legal.close()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: legal.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
            }
        }

        Flickable {
            id: body
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            clip: true
            contentWidth: width
            contentHeight: doc.implicitHeight + 16 + 18
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: doc
                x: 18
                y: 16
                width: body.width - 36
                spacing: 14

                Text {
                    textFormat: Text.PlainText
                    text: LegalCopy.ENTITY + " · " + LegalCopy.BRAND + " · " + LegalCopy.UPDATED
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }

                Repeater {
                    objectName: "legalSections"
                    model: legal.sections
                    Column {
                        id: section
                        required property var modelData
                        width: doc.width
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            visible: section.modelData.title !== ""
                            width: parent.width
                            text: section.modelData.title
                            color: Theme.textPrimary
                            font.pixelSize: 14
                            font.bold: true
                            wrapMode: Text.Wrap
                        }
                        Repeater {
                            model: section.modelData.paras
                            Text {
                                textFormat: Text.PlainText
                                required property var modelData
                                width: section.width
                                text: modelData.t
                                color: modelData.s ? Theme.textPrimary : (legal.dark ? "#C9CED6" : "#3F3A33")
                                font.pixelSize: 13
                                font.weight: modelData.s ? Font.DemiBold : Font.Normal
                                lineHeight: 1.55
                                lineHeightMode: Text.ProportionalHeight
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                Column {
                    width: doc.width
                    spacing: 4
                    topPadding: 6
                    Text {
                        textFormat: Text.PlainText
                        text: LegalCopy.ENTITY
                        color: Theme.textSecondary
                        font.pixelSize: 12
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: LegalCopy.ICP
                        color: Theme.textSecondary
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
