import QtQuick
import QtQuick.Controls

// The offer of an optional update. It cannot be closed while its download runs; every close
// withdraws the offer for this run.
Popup {
    id: dialog
    objectName: "updateNotice"

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 460) - 40)
    padding: 24
    modal: true
    focus: true
    closePolicy: app.updateBusy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: app.dismissUpdateDialog()

    background: Rectangle {
        radius: 12
        color: Theme.cardBg
        border.width: 1
        border.color: Theme.border
    }

    contentItem: Column {
        spacing: 16

        Text {
            textFormat: Text.PlainText
            text: "发现新版本"
            font.pixelSize: 18
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            objectName: "noticeVersionLine"
            width: parent.width
            text: "最新版本：V" + app.updateLatestVersion + "（当前：" + app.versionText + "）"
            font.pixelSize: 13
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        Rectangle {
            visible: app.updateNotes !== ""
            width: parent.width
            height: Math.min(notes.implicitHeight + 16, 140)
            radius: 8
            color: Theme.pageBg
            Flickable {
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                contentHeight: notes.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                Text {
                    id: notes
                    width: parent.width
                    text: app.updateNotes
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "noticeError"
            visible: app.updateError !== ""
            width: parent.width
            text: app.updateError
            font.pixelSize: 13
            color: "#C0392B"
            wrapMode: Text.Wrap
        }
        UpdateProgress {
            objectName: "noticeProgress"
            width: parent.width
        }
        Item {
            width: parent.width
            height: 38 + 8
            Row {
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 12
                readonly property real half: (width - spacing) / 2
                Rectangle {
                    objectName: "noticeLater"
                    visible: !app.updateBusy
                    width: parent.half
                    height: 38
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.border
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "稍后提示"
                        font.pixelSize: 13
                        color: Theme.textSecondary
                    }
                    TapHandler { onTapped: dialog.close() }
                }
                UpdateButton {
                    objectName: "noticeUpdateButton"
                    width: parent.half
                    height: 38
                    radius: 6
                    idleFill: Theme.border
                    textSize: 13
                    bold: true
                    enabled: !app.updateBusy && !app.updateInstallPending && app.updateUrl !== ""
                    text: app.updateBusy ? "正在下载…" : "立即更新"
                    onClicked: app.startForcedUpdate()
                }
            }
        }
    }
}
