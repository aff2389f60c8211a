import QtQuick
import QtQuick.Controls

// A flat chip button; `on` marks the chosen chip of a group.
Button {
    id: chip

    property bool on: false
    property bool danger: false

    readonly property color accent: Theme.primary

    height: Theme.hControl
    width: Math.max(40, label.implicitWidth + 24)
    leftPadding: 12
    rightPadding: 12
    hoverEnabled: true
    opacity: !enabled ? 0.4 : pressed ? 0.85 : 1

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: chip.text
        font.pixelSize: Theme.fontCaption
        font.bold: chip.on || chip.hovered
        color: chip.danger && !chip.on ? Theme.danger
             : chip.on ? Theme.textPrimary
             : chip.hovered ? Theme.primary
             : Theme.textSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: Theme.radiusControl
        color: chip.on ? (Theme.isDark ? "#1E2530" : Qt.rgba(0, 0, 0, 0.06))
             : chip.hovered ? Qt.rgba(chip.accent.r, chip.accent.g, chip.accent.b, 0.10)
             : "transparent"
        border.width: chip.on ? 1 : 0
        border.color: Qt.rgba(chip.accent.r, chip.accent.g, chip.accent.b, 0.35)
    }
}
