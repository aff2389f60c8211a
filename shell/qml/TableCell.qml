import QtQuick

// A text cell of the device table, vertically centred and elided.
Text {
    textFormat: Text.PlainText
    height: 44
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    font.pixelSize: 12
}
