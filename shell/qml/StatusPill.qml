import QtQuick

// A small rounded label tinted with its tone.
Rectangle {
    id: pill

    property alias text: label.text
    property color tone: Theme.success
    property color labelColor: tone

    radius: Theme.radiusPill
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.18)
    height: 22
    width: label.implicitWidth + 14

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: pill.labelColor
        font.pixelSize: Theme.fontMini
        font.bold: true
    }
}
