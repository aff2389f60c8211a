import QtQuick

// The check box of the personal rail: on, partial or off.
Item {
    id: check

    property bool on: false
    property bool partial: false
    property color tone: "#34C759"

    signal clicked()

    width: 18
    height: 18

    Rectangle {
        anchors.centerIn: parent
        width: 15
        height: 15
        radius: 3.5
        border.width: 1.2
        readonly property bool filled: check.on || check.partial
        color: filled ? check.tone : "transparent"
        border.color: filled ? check.tone : Theme.isDark ? Qt.rgba(1, 1, 1, 0.32) : "#C0B6A8"

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: check.on
            text: "✓"
            color: "white"
            font.pixelSize: 8
            font.bold: true
        }
        Rectangle {
            anchors.centerIn: parent
            visible: check.partial && !check.on
            width: 7
            height: 2
            color: "white"
        }
    }

    TapHandler { onTapped: check.clicked() }
}
