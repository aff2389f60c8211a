import QtQuick
import QtQuick.Controls

// A tool button with an optional line icon; `solid` gives it the gold gradient.
Button {
    id: tool

    property string iconName: ""
    property bool solid: false
    property int minW: 72

    readonly property color accent: Theme.primary
    readonly property color ink: solid ? Theme.onPrimary : hovered ? Theme.primary : Theme.textSecondary

    height: Theme.hControl
    width: Math.max(minW, content.implicitWidth + 24)
    leftPadding: 12
    rightPadding: 12
    hoverEnabled: true

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            LineIcon {
                visible: tool.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: tool.iconName
                stroke: tool.ink
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: tool.text
                color: tool.ink
                font.pixelSize: Theme.fontCaption
                font.bold: tool.solid || tool.hovered
            }
        }
    }

    background: Item {
        opacity: tool.pressed ? 0.88 : 1
        Rectangle {
            anchors.fill: parent
            visible: !tool.solid
            radius: Theme.radiusControl
            color: tool.hovered ? Qt.rgba(tool.accent.r, tool.accent.g, tool.accent.b, 0.10) : "transparent"
        }
        Rectangle {
            anchors.fill: parent
            visible: tool.solid
            radius: Theme.radiusControl
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.btnGradTop }
                GradientStop { position: 1; color: Theme.btnGradBottom }
            }
        }
    }
}
