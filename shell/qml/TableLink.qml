import QtQuick

// A bold text action of a table line.
Text {
    id: link
    textFormat: Text.PlainText

    signal clicked()

    text: ""
    color: Theme.primary
    font.pixelSize: 12
    font.bold: true
    opacity: area.pressed ? 0.7 : area.containsMouse ? 0.85 : 1

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
