import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The shell's own input popup in five modes: free text, a pick from a list, lending a device (auth),
// handing a device over for good (move) and changing the password.
Popup {
    id: prompt

    property string titleText: ""
    property string hintText: ""
    property string placeholder: ""
    property string textValue: ""
    property string mode: "text"
    property var options: []
    property string selectedId: ""
    property bool agreeOn: false
    property string secondaryPlaceholder: "授权小时数"
    property string secondaryValue: "24"
    property bool passwordEcho: true

    signal accepted(string value, string secondary, string optionId, bool agree)
    signal cancelled()

    readonly property bool dark: Theme.isDark
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
    readonly property bool needsAgreement: mode === "auth" || mode === "move"
    readonly property var loanNotices: [
        "对方可以远程控制这些云机，也可能看到里面的登录状态和文件。",
        "授权在你填写的小时数内有效，你随时可以收回，但不能超过这台云机自己的到期日。",
        "因此造成的数据丢失、账号被盗、游戏掉档等损失，由你本人承担。Vantorin不承担该损失。"
    ]
    readonly property var moveNotices: [
        "移机是永久转让。完成后这些云机从你的列表消失，不能自行要回。",
        "对方须已在本平台注册。如果其中还有授给别人的，要先收回再移。体验卡不能移机。",
        "因此产生的纠纷和损失，由你本人承担。Vantorin不承担该损失。"
    ]

    function openText(title, hint, placeholderText, initial) {
        mode = "text";
        titleText = title || "";
        hintText = hint || "";
        placeholder = placeholderText || "";
        textValue = initial || "";
        open();
    }

    function openList(title, hint, opts, currentId) {
        mode = "list";
        titleText = title || "";
        hintText = hint || "";
        options = opts || [];
        if (currentId !== undefined && currentId !== null && String(currentId) !== "")
            selectedId = String(currentId);
        else
            selectedId = options.length > 0 ? String(options[0].id) : "";
        open();
    }

    function openAuth(title, hint) {
        mode = "auth";
        titleText = title || "";
        hintText = hint || "";
        textValue = "";
        secondaryValue = "24";
        secondaryPlaceholder = "授权小时数";
        agreeOn = false;
        placeholder = "对方登录名 / 手机号";
        open();
    }

    function openMove(title, hint) {
        mode = "move";
        titleText = title || "";
        hintText = hint || "";
        textValue = "";
        secondaryValue = "";
        agreeOn = false;
        placeholder = "接收人登录名 / 手机号";
        open();
    }

    function openPassword(title, hint) {
        mode = "password";
        titleText = title || "修改密码";
        hintText = hint || "修改成功后需重新登录";
        placeholder = "当前密码";
        secondaryPlaceholder = "新密码（至少 6 位）";
        textValue = "";
        secondaryValue = "";
        passwordEcho = true;
        open();
    }

    function cancel() {
        cancelled();
        close();
    }

    function confirm() {
        if (needsAgreement && !agreeOn) {
            app.showToast("请先勾选并同意《Vantorin用户协议》");
            return;
        }
        accepted(textValue, secondaryValue, selectedId, agreeOn);
        close();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 468) - 48)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: {
        if (mode !== "list")
            firstField.forceActiveFocus();
    }

    background: Item {
        // The halo reads as a hard frame on the light look, so it is much fainter there.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -6
            radius: 14
            color: Qt.rgba(0, 0, 0, prompt.dark ? 0.55 : 0.10)
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: prompt.dark ? "#1E2530" : Theme.cardBg
            border.width: 1
            border.color: prompt.hairline
        }
    }

    component PromptField: TextField {
        id: field
        Layout.fillWidth: true
        Layout.preferredHeight: 40
        color: Theme.textPrimary
        placeholderTextColor: Theme.textSecondary
        selectionColor: Theme.primary
        selectedTextColor: Theme.onPrimary
        font.pixelSize: 13
        leftPadding: 12
        rightPadding: 12
        background: Rectangle {
            radius: 8
            color: prompt.dark ? "#161B24" : Theme.surface2
            border.width: 1
            border.color: field.activeFocus ? Theme.primary : prompt.hairline
        }
    }

    component Notice: Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        color: Theme.textSecondary
        font.pixelSize: 12
        lineHeight: 1.3
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Text {
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 18
                anchors.right: closeMark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: prompt.titleText
                color: Theme.textPrimary
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                id: closeMark
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                color: closeArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                font.pixelSize: 14
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    anchors.margins: -8
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: prompt.cancel()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: prompt.hairline
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 18
            spacing: 12

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: prompt.hintText !== ""
                text: prompt.hintText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.pixelSize: 12
            }

            Repeater {
                model: prompt.mode === "auth" ? prompt.loanNotices : prompt.mode === "move" ? prompt.moveNotices : []
                Notice {
                    required property int index
                    required property string modelData
                    text: (index + 1) + ". " + modelData
                }
            }

            Repeater {
                model: prompt.mode === "list" ? prompt.options : []
                Rectangle {
                    id: optionRow
                    required property var modelData
                    readonly property bool chosen: String(modelData.id) === prompt.selectedId
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    radius: 8
                    color: chosen ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
                                  : optionHover.hovered ? prompt.hairline : "transparent"
                    border.width: chosen ? 1 : 0
                    border.color: Theme.primary
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: optionRow.modelData.label
                        color: optionRow.chosen ? Theme.primary : Theme.textPrimary
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    HoverHandler { id: optionHover }
                    TapHandler { onTapped: prompt.selectedId = String(optionRow.modelData.id) }
                }
            }

            PromptField {
                id: firstField
                visible: prompt.mode !== "list"
                text: prompt.textValue
                onTextEdited: prompt.textValue = text
                placeholderText: prompt.placeholder
                echoMode: prompt.mode === "password" && prompt.passwordEcho ? TextInput.Password : TextInput.Normal
                onAccepted: prompt.confirm()
            }

            PromptField {
                id: secondField
                visible: prompt.mode === "auth" || prompt.mode === "password"
                text: prompt.secondaryValue
                onTextEdited: prompt.secondaryValue = text
                placeholderText: prompt.secondaryPlaceholder
                inputMethodHints: prompt.mode === "auth" ? Qt.ImhDigitsOnly : Qt.ImhNone
                echoMode: prompt.mode === "password" && prompt.passwordEcho ? TextInput.Password : TextInput.Normal
                onAccepted: prompt.confirm()
            }

            RowLayout {
                Layout.fillWidth: true
                visible: prompt.needsAgreement
                spacing: 8

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 3
                    color: prompt.agreeOn ? Theme.primary : "transparent"
                    border.width: prompt.agreeOn ? 0 : 1
                    border.color: Theme.border
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: prompt.agreeOn
                        text: "✓"
                        color: Theme.onPrimary
                        font.pixelSize: 11
                        font.bold: true
                    }
                    TapHandler { onTapped: prompt.agreeOn = !prompt.agreeOn }
                }

                Text {
                    id: agreeText
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.StyledText  // markup on purpose: a fixed text whose agreement title is a link
                    font.pixelSize: 12
                    color: Theme.textSecondary
                    linkColor: Theme.primary
                    text: "我已阅读并同意<a href=\"terms\">《Vantorin用户协议》</a>，并确认上述损失由我本人承担。"
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: agreeText.linkAt(mouseX, mouseY) !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                        hoverEnabled: true
                        onClicked: (mouse) => {
                            if (agreeText.linkAt(mouse.x, mouse.y) !== "") {
                                const win = prompt.parent ? prompt.parent.Window.window : null;
                                if (win && win.openLegal)
                                    win.openLegal("terms");
                            } else {
                                prompt.agreeOn = !prompt.agreeOn;
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 10

            Item { Layout.fillWidth: true }

            Button {
                id: cancelButton
                Layout.preferredWidth: 72
                Layout.preferredHeight: 34
                hoverEnabled: true
                onClicked: prompt.cancel()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "取消"
                    color: cancelButton.hovered ? Theme.textPrimary : Theme.textSecondary
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 8
                    color: cancelButton.hovered ? prompt.hairline : "transparent"
                    border.width: 1
                    border.color: prompt.hairline
                }
            }

            Button {
                id: okButton
                Layout.preferredWidth: 88
                Layout.preferredHeight: 34
                onClicked: prompt.confirm()
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "确定"
                    color: Theme.onPrimary
                    font.pixelSize: 13
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 8
                    opacity: okButton.pressed ? 0.88 : 1
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.btnGradTop }
                        GradientStop { position: 1; color: Theme.btnGradBottom }
                    }
                }
            }
        }
    }
}
