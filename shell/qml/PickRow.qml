import QtQuick

// One 44 px line of a picker's list, tinted while it is the pick; a click picks it.
Rectangle {
    id: row
    objectName: "pickRow"

    property bool picked: false
    default property alias content: inner.data

    signal picking()
    signal doublePicking()

    height: 44
    radius: 8
    color: picked ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.18)
         : area.containsMouse ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03))
         : "transparent"

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.picking()
        onDoubleClicked: row.doublePicking()
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
    }
}
