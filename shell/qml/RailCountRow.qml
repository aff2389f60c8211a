import QtQuick

// A row of the staff rail: a name and its device count, highlighted when it is the current choice.
Rectangle {
    id: row

    property string label: ""
    property int count: 0
    property bool current: false
    property int inset: 0
    property int textSize: 13

    signal clicked()

    width: 168
    height: 36
    radius: 8
    color: current ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15) : Theme.cardBg

    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 12 + row.inset
        anchors.right: countText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: row.label
        color: row.current ? Theme.textPrimary : Theme.textSecondary
        font.pixelSize: row.textSize
    }

    Text {
        id: countText
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.count
        color: row.current ? Theme.primary : Theme.textSecondary
        font.pixelSize: row.textSize
        font.bold: true
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
