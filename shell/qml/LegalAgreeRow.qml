import QtQuick

// The consent row: a tick box, "同意" and links to the user agreement and the privacy policy.
Item {
    id: row

    property bool checked: false
    property color ink: Theme.textSecondary
    property color linkColor: Theme.primary

    function openLegal(kind) {
        const win = Window.window;
        if (win && typeof win.openLegal === "function")
            win.openLegal(kind);
    }

    implicitWidth: line.implicitWidth
    implicitHeight: Math.max(line.implicitHeight, 16)

    component Link: Text {
        id: link
        textFormat: Text.PlainText
        property string kind
        color: row.linkColor
        font.pixelSize: 12
        font.underline: linkArea.containsMouse
        MouseArea {
            id: linkArea
            anchors.fill: parent
            anchors.margins: -3
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.openLegal(link.kind)
        }
    }

    Row {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        Item {
            width: box.width + 6 + agree.implicitWidth
            height: 16
            Rectangle {
                id: box
                width: 16
                height: 16
                radius: 3
                color: row.checked ? Theme.primary : "transparent"
                border.width: row.checked ? 0 : 1
                // Theme.border is nearly invisible on the night card; the remember box's edge is used there.
                border.color: Theme.isDark ? "#8A8478" : Theme.border
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: row.checked
                    text: "✓"
                    color: Theme.onPrimary
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Text {
                id: agree
                textFormat: Text.PlainText
                x: box.width + 6
                anchors.verticalCenter: parent.verticalCenter
                text: "同意"
                color: row.ink
                font.pixelSize: 12
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: row.checked = !row.checked
            }
        }

        Link { objectName: "termsLink"; kind: "terms"; text: "《用户协议》"; anchors.verticalCenter: parent.verticalCenter }
        Text { textFormat: Text.PlainText; text: "与"; color: row.ink; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        Link { objectName: "privacyLink"; kind: "privacy"; text: "《隐私政策》"; anchors.verticalCenter: parent.verticalCenter }
    }
}
