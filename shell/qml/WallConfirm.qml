import QtQuick
import QtQuick.Controls

// A modal confirmation of the wall page, shown while `shown` holds. Escape or a press outside closes
// it without action; `dismissed` then tells the page to clear its flag.
Popup {
    id: confirm

    property bool shown: false
    property string titleText: ""
    property string bodyText: ""
    property string cancelText: "取消"
    property string okText: "确认"

    signal confirmed()
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 360
    padding: 16
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: shown
    onClosed: dismissed()

    background: Rectangle {
        radius: 12
        color: Theme.isDark ? "#1E2530" : Theme.cardBg
        border.width: 1
        border.color: Theme.border
    }

    contentItem: Column {
        spacing: 12
        Text {
            textFormat: Text.PlainText
            text: confirm.titleText
            color: Theme.textPrimary
            font.pixelSize: 16
            font.bold: true
        }
        Text {
            textFormat: Text.PlainText
            objectName: "confirmText"
            width: confirm.availableWidth
            wrapMode: Text.Wrap
            text: confirm.bodyText
            color: Theme.textSecondary
            font.pixelSize: 13
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            ChipBtn { text: confirm.cancelText; onClicked: confirm.close() }
            ChipBtn {
                text: confirm.okText
                on: true
                onClicked: {
                    confirm.close();
                    confirm.confirmed();
                }
            }
        }
    }
}
