import QtQuick

// A rounded box of the wall toolbar: a small bold label, then its chips in a row. A box wider than
// the toolbar wraps its chips onto further rows and grows with them, so every chip stays in reach.
Rectangle {
    id: box

    property string label: ""
    default property alias chips: chipFlow.data
    readonly property real maxWidth: parent ? parent.width : 0

    // The chips wrap at the toolbar's width; the box is as wide as their widest row.
    width: Math.min(chipFlow.implicitWidth, chipFlow.width) + 20
    height: Math.max(Theme.hControl, chipFlow.implicitHeight) + 8
    radius: Theme.radiusControl
    color: Theme.isDark ? "#161B24" : Qt.rgba(0, 0, 0, 0.03)

    Flow {
        id: chipFlow
        x: 10
        y: 4
        width: Math.max(0, box.maxWidth - 20)
        spacing: 4

        Text {
            textFormat: Text.PlainText
            height: Theme.hControl
            verticalAlignment: Text.AlignVCenter
            rightPadding: 4
            text: box.label
            color: Theme.textSecondary
            font.pixelSize: Theme.fontMini
            font.bold: true
        }
    }
}
