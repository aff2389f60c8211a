import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A text field of the pickers: the search and the typed bundle id.
TextField {
    id: field

    Layout.fillWidth: true
    Layout.preferredHeight: 36
    color: Theme.textPrimary
    placeholderTextColor: Theme.textSecondary
    selectionColor: Theme.primary
    selectedTextColor: Theme.onPrimary
    font.pixelSize: 13
    leftPadding: 12
    rightPadding: 12
    background: Rectangle {
        radius: 8
        color: Theme.isDark ? "#161B24" : Theme.surface2
        border.width: 1
        border.color: field.activeFocus ? Theme.primary : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08))
    }
}
