import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame of the package and app pickers: a modal card centred on the window's overlay, its title
// and close mark, and a body laid out by the picker.
Popup {
    id: frame

    property string heading: ""
    property int maxWidth: 720
    default property alias body: body.data

    readonly property bool dark: Theme.isDark
    // Without an overlay the picker sizes itself for a window just larger than its widest form.
    readonly property real areaWidth: parent ? parent.width : maxWidth + 40
    readonly property real areaHeight: parent ? parent.height : 580

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, areaWidth - 40)
    height: Math.min(540, areaHeight - 40)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 12
        color: frame.dark ? "#1E2530" : Theme.cardBg
        border.width: 1
        border.color: frame.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Text {
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: closeMark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: frame.heading
                color: Theme.textPrimary
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                id: closeMark
                textFormat: Text.PlainText
                objectName: "pickClose"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                color: closeArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                font.pixelSize: 14
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    anchors.margins: -8
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: frame.close()
                }
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 16
            spacing: 10
        }
    }
}
