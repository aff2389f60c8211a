import QtQuick

// A number in two gold tones: the upper half light, the lower half deep, without graphical effects.
Item {
    id: number

    property string text: "0"
    property color colorTop: Theme.isDark ? "#FFDF73" : "#F5B45A"
    property color colorBot: Theme.isDark ? "#E8A33D" : "#E8871E"
    property int pixelSize: 32
    property bool bold: true

    implicitWidth: measure.implicitWidth
    implicitHeight: measure.implicitHeight

    Text {
        id: measure
        textFormat: Text.PlainText
        visible: false
        text: number.text
        font.pixelSize: number.pixelSize
        font.bold: number.bold
    }

    Item {
        width: number.width
        height: number.height * 0.52
        clip: true
        Text {
            textFormat: Text.PlainText
            text: number.text
            font: measure.font
            color: number.colorTop
            style: Text.Raised
            styleColor: Theme.isDark ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(0.91, 0.53, 0.12, 0.12)
        }
    }

    Item {
        id: lower
        y: number.height * 0.48
        width: number.width
        height: number.height - y
        clip: true
        Text {
            textFormat: Text.PlainText
            y: -lower.y
            text: number.text
            font: measure.font
            color: number.colorBot
        }
    }
}
