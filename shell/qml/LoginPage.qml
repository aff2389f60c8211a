import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The page shown while nobody is signed in: password or SMS-code login, with the register and
// password-reset overlays. The look follows Theme; toasts are shown by the main window.
Item {
    id: page

    property string authDialog: ""
    property bool smsLogin: false

    readonly property bool night: Theme.isDark
    readonly property color goldHi: night ? "#E8A33D" : Theme.primary
    readonly property color lineIdle: night ? Qt.rgba(1, 1, 1, 0.10) : "#E2E8F0"
    readonly property color glass: night ? "#151A24" : "#FFFFFF"
    readonly property color fieldBg: night ? "#1C222E" : "#F8F9FA"
    readonly property color phColor: night ? "#8B94A3" : Theme.textSecondary
    readonly property color linkGray: night ? "#9A948A" : Theme.textSecondary
    readonly property color inputText: night ? "#FFF6E8" : Theme.textPrimary
    readonly property color btnText: night ? "#4A2E0C" : Theme.onPrimary
    readonly property color btnHi: night ? "#F0C060" : Theme.btnGradTop
    readonly property color btnMid: night ? "#D4A34A" : Theme.primary
    readonly property color btnLo: night ? "#B87D28" : Theme.btnGradBottom

    function submitLogin() {
        if (!agreeRow.checked) {
            app.showToast("请先同意用户协议与隐私政策");
            return;
        }
        app.username = accountField.text;
        if (smsLogin)
            app.loginWithSms(accountField.text, codeField.text);
        else
            app.login(passwordField.text);
    }

    function openAuthDialog(kind) {
        dialogPhone.text = "";
        dialogCode.text = "";
        dialogPassword.text = "";
        dialogConfirm.text = "";
        dialogAgree.checked = false;
        authDialog = kind;
    }

    function submitAuthDialog() {
        if (authDialog === "register") {
            if (!dialogAgree.checked) {
                app.showToast("请先同意用户协议与隐私政策");
                return;
            }
            if (dialogPassword.text !== dialogConfirm.text) {
                app.showToast("两次密码不一致");
                return;
            }
            app.registerAccount(dialogPhone.text, dialogPassword.text, dialogCode.text);
        } else {
            app.resetPassword(dialogPhone.text, dialogPassword.text, dialogCode.text);
        }
    }

    function fillRemembered() {
        if (app.username !== "")
            accountField.text = app.username;
        if (app.rememberPassword && app.savedPassword !== "") {
            passwordField.text = app.savedPassword;
            agreeRow.checked = true;
        }
    }

    Component.onCompleted: fillRemembered()

    Connections {
        target: app
        function onRememberPasswordChanged() {
            if (app.rememberPassword)
                page.fillRemembered();
            else
                passwordField.text = "";
        }
        function onSavedPasswordChanged() {
            if (app.rememberPassword && passwordField.text === "")
                passwordField.text = app.savedPassword;
        }
        // A registration without a session hands the number back for the password login.
        function onUsernameChanged() {
            if (accountField.text !== app.username)
                accountField.text = app.username;
        }
        function onToastChanged() {
            if (page.authDialog !== "" && app.toast.indexOf("成功") >= 0)
                page.authDialog = "";
        }
    }

    component LoginField: TextField {
        id: field
        property string iconSource: ""
        implicitHeight: 46
        font.pixelSize: 14
        color: page.inputText
        placeholderTextColor: page.phColor
        selectionColor: page.goldHi
        selectedTextColor: page.btnText
        leftPadding: iconSource !== "" ? 42 : 14
        rightPadding: 14
        background: Rectangle {
            radius: 6
            color: page.fieldBg
            border.width: 1
            border.color: field.activeFocus ? page.goldHi : page.lineIdle
            Image {
                visible: field.iconSource !== ""
                source: field.iconSource
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                sourceSize: Qt.size(36, 36)
                smooth: true
            }
        }
    }

    component GoldButton: Button {
        id: goldButton
        property int textSize: 16
        implicitHeight: 48
        hoverEnabled: true
        contentItem: Text {
            textFormat: Text.PlainText
            text: goldButton.text
            color: page.btnText
            font.pixelSize: goldButton.textSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            opacity: goldButton.pressed ? 0.9 : 1
            gradient: Gradient {
                GradientStop { position: 0; color: goldButton.hovered ? Qt.lighter(page.btnHi, 1.04) : page.btnHi }
                GradientStop { position: 0.5; color: page.btnMid }
                GradientStop { position: 1; color: page.btnLo }
            }
            Rectangle {
                x: 1
                y: 1
                width: parent.width - 2
                height: 1
                radius: 0.5
                color: Qt.rgba(1, 1, 1, page.night ? 0.40 : 0.28)
            }
        }
    }

    component CodeButton: Button {
        id: codeButton
        implicitWidth: 108
        contentItem: Text {
            textFormat: Text.PlainText
            text: "获取验证码"
            color: page.night ? "#FFF6E8" : Theme.onPrimary
            font.pixelSize: 12
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: page.night ? "#B87D28" : Theme.primaryDeep
            opacity: !codeButton.enabled ? 0.5 : codeButton.pressed ? 0.85 : 1
        }
    }

    component TextLink: Text {
        id: textLink
        textFormat: Text.PlainText
        signal clicked()
        color: linkArea.containsMouse ? page.goldHi : page.linkGray
        font.pixelSize: 13
        MouseArea {
            id: linkArea
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: textLink.clicked()
        }
    }

    Image {
        anchors.fill: parent
        source: Theme.loginBgSource
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignRight
        verticalAlignment: Image.AlignVCenter
        asynchronous: false
        smooth: true
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: page.night ? Qt.rgba(0, 0, 0, 0.85) : Qt.rgba(245 / 255, 240 / 255, 230 / 255, 0.95) }
            GradientStop { position: 0.4; color: page.night ? Qt.rgba(0, 0, 0, 0.30) : Qt.rgba(245 / 255, 240 / 255, 230 / 255, 0.4) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    // Day look: a soft shadow (offset 8 down, blur about 24) built from fading rings.
    Repeater {
        model: page.night ? 0 : 6
        Rectangle {
            required property int index
            readonly property real spread: 4 * (index + 1)
            x: card.x - spread
            y: card.y + 8 - spread
            width: card.width + 2 * spread
            height: card.height + 2 * spread
            radius: 12 + spread
            color: Qt.rgba(0, 0, 0, 0.08 / 6)
        }
    }

    Rectangle {
        id: card
        objectName: "loginCard"
        x: Math.max(16, page.width * 0.10)
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(380, Math.max(320, page.width * 0.30))
        height: form.implicitHeight + 2 * form.pad
        radius: 12
        color: page.glass
        border.width: page.night ? 0 : 1
        border.color: "#E8E3DA"

        ColumnLayout {
            id: form
            readonly property int pad: page.night ? 32 : 40
            x: pad
            y: pad
            width: card.width - 2 * pad
            spacing: 16

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(220, card.width - 48)
                Layout.preferredHeight: 72
                source: Theme.logoSource
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }

            LoginField {
                id: accountField
                objectName: "accountField"
                Layout.fillWidth: true
                iconSource: "qrc:/KvPc/assets/icon-phone-gold.png"
                placeholderText: page.smsLogin ? "请输入已绑定手机号" : "请输入手机号 / 账号"
                onTextChanged: app.username = text
                onAccepted: page.submitLogin()
            }

            RowLayout {
                visible: page.smsLogin
                Layout.fillWidth: true
                spacing: 10
                LoginField {
                    id: codeField
                    objectName: "codeField"
                    Layout.fillWidth: true
                    placeholderText: "短信验证码"
                    inputMethodHints: Qt.ImhDigitsOnly
                    onAccepted: page.submitLogin()
                }
                CodeButton {
                    objectName: "smsCodeButton"
                    Layout.preferredHeight: 46
                    enabled: !app.busy
                    onClicked: {
                        app.username = accountField.text;
                        app.requestSmsCode(accountField.text, "login");
                    }
                }
            }

            LoginField {
                id: passwordField
                objectName: "passwordField"
                visible: !page.smsLogin
                Layout.fillWidth: true
                iconSource: "qrc:/KvPc/assets/icon-lock-gold.png"
                placeholderText: "请输入密码"
                echoMode: TextInput.Password
                onAccepted: page.submitLogin()
            }

            Row {
                objectName: "rememberRow"
                spacing: 8
                Rectangle {
                    id: rememberBox
                    width: 16
                    height: 16
                    radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: app.rememberPassword ? (page.night ? "#D4A34A" : Theme.primary) : "transparent"
                    border.width: app.rememberPassword ? 0 : 1
                    border.color: page.night ? "#8A8478" : Theme.border
                    Canvas {
                        id: tick
                        anchors.fill: parent
                        visible: app.rememberPassword
                        onVisibleChanged: if (visible) requestPaint()
                        onPaint: {
                            const ctx = getContext("2d");
                            ctx.reset();
                            ctx.strokeStyle = page.night ? "#5C3A12" : Theme.onPrimary;
                            ctx.lineWidth = 1.8;
                            ctx.lineCap = "round";
                            ctx.lineJoin = "round";
                            ctx.beginPath();
                            ctx.moveTo(width * 0.22, height * 0.52);
                            ctx.lineTo(width * 0.42, height * 0.72);
                            ctx.lineTo(width * 0.78, height * 0.28);
                            ctx.stroke();
                        }
                        Connections {
                            target: Theme
                            function onThemeChanged() { tick.requestPaint() }
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "记住密码"
                    color: page.linkGray
                    font.pixelSize: 12
                }
                TapHandler { onTapped: app.rememberPassword = !app.rememberPassword }
            }

            LegalAgreeRow {
                id: agreeRow
                objectName: "agreeRow"
                Layout.fillWidth: true
                ink: page.linkGray
                linkColor: page.goldHi
            }

            GoldButton {
                objectName: "loginButton"
                Layout.fillWidth: true
                text: app.busy ? "登录中…" : "登录"
                enabled: !app.busy
                opacity: app.busy ? 0.55 : 1
                onClicked: page.submitLogin()
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 28
                TextLink {
                    objectName: "modeLink"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.smsLogin ? "密码登录" : "短信登录"
                    onClicked: page.smsLogin = !page.smsLogin
                }
                TextLink {
                    objectName: "forgotLink"
                    anchors.centerIn: parent
                    text: "找回密码"
                    onClicked: page.openAuthDialog("forgot")
                }
                TextLink {
                    objectName: "registerLink"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "注册"
                    onClicked: page.openAuthDialog("register")
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "statusLine"
                Layout.fillWidth: true
                visible: app.statusText !== ""
                text: app.statusText
                color: Theme.danger
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }

    Item {
        id: overlay
        objectName: "authOverlay"
        anchors.fill: parent
        visible: page.authDialog !== ""

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
            MouseArea {
                anchors.fill: parent
                onClicked: page.authDialog = ""
            }
        }

        Rectangle {
            id: dialog
            objectName: "authDialog"
            anchors.centerIn: parent
            width: Math.min(360, page.width * 0.42)
            height: dialogForm.implicitHeight + 40
            radius: 12
            color: page.glass
            border.width: page.night ? 0 : 1
            border.color: Theme.border

            // Clicks inside the dialog stay in the dialog.
            MouseArea { anchors.fill: parent }

            ColumnLayout {
                id: dialogForm
                x: 20
                y: 20
                width: dialog.width - 40
                spacing: 12

                Text {
                    textFormat: Text.PlainText
                    text: page.authDialog === "register" ? "注册账号" : "找回密码"
                    color: page.goldHi
                    font.pixelSize: 16
                    font.bold: true
                }
                LoginField {
                    id: dialogPhone
                    objectName: "dialogPhone"
                    Layout.fillWidth: true
                    implicitHeight: 42
                    placeholderText: "手机号"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    LoginField {
                        id: dialogCode
                        objectName: "dialogCode"
                        Layout.fillWidth: true
                        implicitHeight: 42
                        placeholderText: "短信验证码"
                        inputMethodHints: Qt.ImhDigitsOnly
                    }
                    CodeButton {
                        objectName: "dialogCodeButton"
                        Layout.preferredHeight: 42
                        onClicked: app.requestSmsCode(dialogPhone.text, page.authDialog === "register" ? "register" : "forget")
                    }
                }
                LoginField {
                    id: dialogPassword
                    objectName: "dialogPassword"
                    Layout.fillWidth: true
                    implicitHeight: 42
                    placeholderText: page.authDialog === "register" ? "设置密码" : "新密码"
                    echoMode: TextInput.Password
                }
                LoginField {
                    id: dialogConfirm
                    objectName: "dialogConfirm"
                    visible: page.authDialog === "register"
                    Layout.fillWidth: true
                    implicitHeight: 42
                    placeholderText: "确认密码"
                    echoMode: TextInput.Password
                }
                LegalAgreeRow {
                    id: dialogAgree
                    objectName: "dialogAgree"
                    visible: page.authDialog === "register"
                    Layout.fillWidth: true
                    ink: page.linkGray
                    linkColor: page.goldHi
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 12
                    Button {
                        id: dialogCancel
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 42
                        hoverEnabled: true
                        onClicked: page.authDialog = ""
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: "取消"
                            color: dialogCancel.hovered ? page.goldHi : page.linkGray
                            font.pixelSize: 14
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 6
                            color: "transparent"
                            border.width: 1
                            border.color: page.lineIdle
                        }
                    }
                    GoldButton {
                        objectName: "dialogSubmit"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 42
                        textSize: 14
                        text: page.authDialog === "register" ? "提交注册" : "重置密码"
                        onClicked: page.submitAuthDialog()
                    }
                }
            }
        }
    }
}
