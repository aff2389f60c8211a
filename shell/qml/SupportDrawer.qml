import QtQuick
import QtQuick.Controls

// The floating support chat over the pages: a panel in the lower right corner, opened and closed
// through app.csOpen. Everything but the image preview is the controller's state.
Item {
    id: drawer
    objectName: "supportDrawer"

    property string previewUrl: ""
    property string previewName: ""
    property int previewMsgId: 0

    readonly property bool dark: Theme.isDark
    readonly property bool customer: app.role === "user"
    readonly property bool inputOn: !app.csBusy && customer
    readonly property color amber: Theme.primary
    readonly property color linkColor: app.csLink === "live" ? Theme.success
                                     : app.csLink === "drop" ? amber
                                     : Qt.rgba(amber.r, amber.g, amber.b, 0.28)
    readonly property color dotColor: app.csLink === "live" ? Theme.success
                                    : app.csLink === "drop" ? Theme.primary
                                    : Theme.textSecondary
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)

    function send() {
        const text = input.text;
        input.text = "";
        app.sendCsText(text);
    }

    function openPreview(url, name, msgId) {
        previewUrl = url;
        previewName = name;
        previewMsgId = msgId;
    }

    function closePreview() {
        previewUrl = "";
        previewName = "";
        previewMsgId = 0;
    }

    opacity: app.csOpen ? 1 : 0
    visible: opacity > 0.01
    enabled: app.csOpen
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    Rectangle {
        objectName: "supportScrim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, drawer.dark ? 0.28 : 0.12)
        MouseArea {
            anchors.fill: parent
            onClicked: app.closeCsDesk()
        }
    }

    component FlatButton: Rectangle {
        id: button
        property string label: ""
        property bool strong: false
        signal clicked()
        implicitWidth: Math.max(36, caption.implicitWidth + 24)
        implicitHeight: 34
        radius: 8
        opacity: enabled ? 1 : 0.45
        color: strong ? Theme.primary : (buttonArea.containsMouse ? Qt.rgba(drawer.amber.r, drawer.amber.g, drawer.amber.b, 0.12)
                                                                  : "transparent")
        border.width: strong ? 0 : 1
        border.color: drawer.hairline
        Text {
            id: caption
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.label
            color: button.strong ? Theme.onPrimary : Theme.textPrimary
            font.pixelSize: 13
            font.bold: button.strong
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    Rectangle {
        id: panel
        objectName: "supportPanel"
        width: Math.min(400, drawer.width - 32)
        height: Math.min(560, drawer.height - 48)
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: app.csOpen ? 20 : -(width + 40)
        anchors.bottomMargin: 20
        Behavior on anchors.rightMargin { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        radius: 14
        color: Theme.cardBg
        border.width: 1
        border.color: drawer.linkColor
        clip: true

        // Clicks inside the window never reach the scrim.
        MouseArea { anchors.fill: parent }

        Item {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 48

            Rectangle {
                id: statusDot
                objectName: "csStatusDot"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: drawer.dotColor
            }
            Text {
                id: titleText
                textFormat: Text.PlainText
                anchors.left: statusDot.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "联系客服"
                color: Theme.textPrimary
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: titleText.right
                anchors.leftMargin: 8
                anchors.baseline: titleText.baseline
                text: "本租户值班"
                color: Theme.textSecondary
                font.pixelSize: 12
            }
            Text {
                textFormat: Text.PlainText
                objectName: "csClose"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "×"
                color: closeArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                font.pixelSize: 20
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    anchors.margins: -8
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: app.closeCsDesk()
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: drawer.hairline
            }
        }

        ListView {
            id: messageList
            objectName: "csList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.bottom: inputRow.top
            anchors.margins: 12
            clip: true
            spacing: 10
            model: app.csMessages

            // A new message scrolls to the end; pictures that grow once loaded keep the end in view
            // unless the reader has scrolled away from it.
            property bool followEnd: true
            onCountChanged: {
                followEnd = true;
                Qt.callLater(messageList.positionViewAtEnd);
            }
            onContentHeightChanged: {
                if (followEnd)
                    Qt.callLater(messageList.positionViewAtEnd);
            }
            onMovementEnded: followEnd = atYEnd

            Text {
                textFormat: Text.PlainText
                objectName: "csEmptyHint"
                anchors.centerIn: parent
                visible: messageList.count === 0
                text: drawer.customer ? "跟本租户值班打个招呼" : "终端用户可在此联系值班"
                color: Theme.textSecondary
                font.pixelSize: 13
            }

            delegate: Item {
                id: row
                required property var modelData
                readonly property bool mine: modelData.fromRole === "user"
                readonly property string kind: modelData.kind || "text"
                readonly property bool isImage: kind === "image" && modelData.hasFile === true
                readonly property bool isFile: kind !== "text" && kind !== "image" && modelData.hasFile === true
                readonly property int msgId: Number(modelData.id || 0)
                readonly property string fname: modelData.fileName || modelData.body || "附件"
                readonly property string imgUrl: isImage ? app.csFileUrl(msgId) : ""
                readonly property real maxWidth: messageList.width * 0.82

                objectName: "csMessage_" + msgId
                width: messageList.width
                height: bubble.height

                Rectangle {
                    id: bubble
                    objectName: row.isImage ? "csImageBubble" : row.isFile ? "csFileBubble" : "csTextBubble"
                    x: row.mine ? row.width - width : 0
                    radius: 10
                    width: row.isImage ? picture.width + 12
                         : row.isFile ? Math.min(row.maxWidth, Math.max(160, fileName.width + 76))
                         : Math.min(row.maxWidth, Math.max(48, bodyText.implicitWidth + 24))
                    height: row.isImage ? picture.height + 12 : row.isFile ? 56 : bodyText.height + 16
                    color: row.mine ? Qt.rgba(drawer.amber.r, drawer.amber.g, drawer.amber.b, drawer.dark ? 0.22 : 0.16)
                                    : Theme.surface2
                    border.width: 1
                    border.color: drawer.hairline

                    Text {
                        id: bodyText
                        visible: !row.isImage && !row.isFile
                        x: 12
                        y: 8
                        width: Math.min(implicitWidth, row.maxWidth - 24)
                        text: row.modelData.body || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.textPrimary
                        font.pixelSize: 13
                    }

                    Image {
                        id: picture
                        objectName: "csPicture"
                        visible: row.isImage
                        x: 6
                        y: 6
                        asynchronous: true
                        cache: true
                        source: row.imgUrl
                        fillMode: Image.PreserveAspectFit
                        readonly property real fitWidth: Math.min(220, row.maxWidth - 12)
                        width: status === Image.Ready && implicitWidth > 0 ? Math.min(fitWidth, implicitWidth) : fitWidth
                        height: status === Image.Ready && implicitWidth > 0
                                ? Math.min(200, width * implicitHeight / implicitWidth) : 120
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: drawer.openPreview(row.imgUrl, row.fname, row.msgId)
                        }
                    }

                    Item {
                        visible: row.isFile
                        anchors.fill: parent
                        Rectangle {
                            id: fileTile
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            radius: 8
                            color: Theme.primary
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: "文"
                                color: Theme.onPrimary
                                font.pixelSize: 15
                                font.bold: true
                            }
                        }
                        Text {
                            id: fileName
                            textFormat: Text.PlainText
                            anchors.left: fileTile.right
                            anchors.leftMargin: 10
                            y: 10
                            width: Math.min(140, implicitWidth)
                            text: row.fname
                            elide: Text.ElideMiddle
                            color: Theme.textPrimary
                            font.pixelSize: 13
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.left: fileName.left
                            anchors.top: fileName.bottom
                            anchors.topMargin: 3
                            text: "点击下载"
                            color: Theme.textSecondary
                            font.pixelSize: 11
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: row.isFile
                            cursorShape: Qt.PointingHandCursor
                            onClicked: app.downloadCsFile(row.msgId, row.fname)
                        }
                    }
                }
            }
        }

        Item {
            id: inputRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 56

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: drawer.hairline
            }

            FlatButton {
                id: plusButton
                objectName: "csPlus"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                label: "+"
                enabled: drawer.inputOn
                onClicked: app.pickCsFile()
            }

            TextField {
                id: input
                objectName: "csInput"
                anchors.left: plusButton.right
                anchors.leftMargin: 8
                anchors.right: sendButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 36
                enabled: drawer.inputOn
                opacity: enabled ? 1 : 0.45
                placeholderText: drawer.customer ? "输入或粘贴图片/文件，Enter 发送" : "仅个人账号可发"
                placeholderTextColor: Theme.textSecondary
                color: Theme.textPrimary
                selectionColor: Theme.primary
                selectedTextColor: Theme.onPrimary
                font.pixelSize: 13
                leftPadding: 10
                rightPadding: 10
                background: Rectangle {
                    radius: 8
                    color: drawer.dark ? "#161B24" : Theme.surface2
                    border.width: 1
                    border.color: input.activeFocus ? Theme.primary : drawer.hairline
                }
                // Before the field's own paste: an attachment on the clipboard is sent instead.
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste) && app.pasteCsAttachment())
                        event.accepted = true;
                }
                Keys.onReturnPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false;
                        return;
                    }
                    drawer.send();
                }
                Keys.onEnterPressed: (event) => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false;
                        return;
                    }
                    drawer.send();
                }
            }

            FlatButton {
                id: sendButton
                objectName: "csSend"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                label: "发送"
                strong: true
                enabled: drawer.inputOn && input.text.trim() !== ""
                onClicked: drawer.send()
            }
        }
    }

    Rectangle {
        id: preview
        objectName: "csPreview"
        anchors.fill: parent
        visible: drawer.previewUrl !== ""
        color: Qt.rgba(0, 0, 0, 0.72)
        MouseArea {
            anchors.fill: parent
            onClicked: drawer.closePreview()
        }

        Image {
            id: previewPicture
            objectName: "csPreviewPicture"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -24
            width: Math.min(520, parent.width - 48)
            height: Math.min(parent.height * 0.72, 480)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
            source: drawer.previewUrl
            // The picture itself is not the backdrop.
            MouseArea {
                x: (parent.width - parent.paintedWidth) / 2
                y: (parent.height - parent.paintedHeight) / 2
                width: parent.paintedWidth
                height: parent.paintedHeight
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: previewPicture.bottom
            anchors.topMargin: 16
            spacing: 12
            FlatButton {
                objectName: "csPreviewDownload"
                label: "下载"
                strong: true
                onClicked: app.downloadCsFile(drawer.previewMsgId, drawer.previewName)
            }
            FlatButton {
                objectName: "csPreviewClose"
                label: "关闭"
                color: Theme.cardBg
                onClicked: drawer.closePreview()
            }
        }
    }
}
