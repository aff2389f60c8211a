import QtQuick

// A rounded box of the wall toolbar: a small bold label, then its chips in a row.
Rectangle {
    id: box

    property string label: ""
    default property alias chips: chipRow.data

    width: chipRow.width + 20
    height: Theme.hControl + 8
    radius: Theme.radiusControl
    color: Theme.isDark ? "#161B24" : Qt.rgba(0, 0, 0, 0.03)

    Row {
        id: chipRow
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 4
            text: box.label
            color: Theme.textSecondary
            font.pixelSize: Theme.fontMini
            font.bold: true
        }
    }
}
