import QtQuick

// Replaces everything while the shell is in forced-update mode: why, the notes and the download that
// installs the new version.
Rectangle {
    id: page
    objectName: "forceUpdatePage"
    color: Theme.pageBg

    component CentredText: Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(440, page.width - 48)
        spacing: 16

        CentredText {
            text: "需要更新客户端"
            font.pixelSize: 22
            font.bold: true
            color: Theme.textPrimary
        }
        CentredText {
            objectName: "forceVersionLine"
            text: "当前 " + app.versionText + " 低于最低要求 " + app.updateMinVersion
            font.pixelSize: 13
            color: Theme.textSecondary
        }
        CentredText {
            objectName: "forceNotes"
            visible: app.updateNotes !== ""
            text: app.updateNotes
            font.pixelSize: 14
            color: Theme.textPrimary
        }
        CentredText {
            objectName: "forceError"
            visible: app.updateError !== ""
            text: app.updateError
            font.pixelSize: 13
            color: "#C0392B"
        }
        UpdateProgress {
            objectName: "forceProgress"
            width: parent.width
        }
        UpdateButton {
            objectName: "forceUpdateButton"
            x: (parent.width - width) / 2
            width: 220
            height: 44
            enabled: !app.updateBusy && !app.updateInstallPending && app.updateUrl !== ""
            text: app.updateBusy ? "下载中…" : "下载并更新"
            onClicked: app.startForcedUpdate()
        }
        CentredText {
            text: "更新完成后将退出并替换安装目录，随后自动重新打开。本页无法登录。"
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
}
