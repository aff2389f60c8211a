import QtQuick

// A card face over a soft shadow; children go on the face.
Item {
    id: card

    property alias radius: face.radius
    property alias border: face.border
    property int pad: Theme.cardPad
    property bool hovered: false
    property bool selected: false
    property bool interactive: false
    property color color: Theme.cardBg
    default property alias content: face.data

    readonly property bool dark: Theme.isDark
    readonly property bool plainColor: Qt.colorEqual(color, Theme.cardBg)
    readonly property color accent: Qt.rgba(0.91, 0.64, 0.24, 0.40)

    Rectangle {
        id: shadow
        color: "black"
        anchors.fill: face
        anchors.leftMargin: card.dark ? -8 : -6
        anchors.rightMargin: card.dark ? -8 : -6
        anchors.topMargin: card.dark ? (card.hovered ? -2 : 2) : 4
        anchors.bottomMargin: card.dark ? (card.hovered ? -14 : -10) : -8
        radius: face.radius + (card.dark ? 6 : 8)
        opacity: card.dark ? (card.hovered ? 0.48 : 0.38) : (card.hovered ? 0.045 : 0.03)
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on anchors.topMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        visible: card.dark
        color: "black"
        opacity: 0.30
        anchors.fill: face
        anchors.margins: -2
        anchors.bottomMargin: -5
        radius: face.radius + 2
    }

    Rectangle {
        id: face
        width: card.width
        height: card.height
        y: card.interactive && card.hovered ? -2 : 0
        radius: Theme.radiusCard
        border.width: card.dark ? 1 : 0
        border.color: card.selected || (card.interactive && card.hovered) ? card.accent : Qt.rgba(1, 1, 1, 0.08)
        gradient: Gradient {
            GradientStop {
                position: 0
                color: !card.dark ? "#FFFFFF" : card.plainColor ? "#1E2530" : Qt.lighter(card.color, 1.12)
            }
            GradientStop {
                position: 1
                color: !card.dark ? "#FFFFFF" : card.plainColor ? "#151A24" : card.color
            }
        }
        Behavior on y { NumberAnimation { duration: 150 } }

        Rectangle {
            visible: card.dark
            x: face.radius
            y: 1
            width: face.width - 2 * face.radius
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }
    }

    HoverHandler {
        enabled: card.interactive
        onHoveredChanged: card.hovered = hovered
    }
}
