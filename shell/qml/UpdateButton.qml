import QtQuick

// A filled button of the update page and dialog: the primary colour while it can be pressed.
Rectangle {
    id: button

    property string text: ""
    property color idleFill: Theme.cardBg
    property int textSize: 14
    property bool bold: false
    signal clicked()

    radius: 8
    color: enabled ? Theme.primary : idleFill

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: button.text
        color: button.enabled ? Theme.onPrimary : Theme.textSecondary
        font.pixelSize: button.textSize
        font.bold: button.bold
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler {
        enabled: button.enabled
        onTapped: button.clicked()
    }
}
