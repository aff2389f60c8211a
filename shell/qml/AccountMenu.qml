import QtQuick

// The drop-down under the account chip: the profile head, the account changes, appearance, the legal
// texts and logout. Each entry emits action(id) and closes the menu; the shell turns ids into calls.
Item {
    id: menu

    signal action(string id)

    readonly property bool dark: Theme.isDark
    readonly property color logoutSoft: dark ? "#F87171" : "#E11D48"
    readonly property color sepColor: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color sepMuted: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    readonly property color idleInk: dark ? "#8B94A3" : Theme.textSecondary
    readonly property color headFill: dark ? "#1A1D24" : Qt.rgba(0, 0, 0, 0.03)

    // "138****5678" for 11 characters; any other number as it is; none: the role's label.
    function secondLine() {
        const tel = app.mobile.trim();
        if (tel.length === 11)
            return tel.substring(0, 3) + "****" + tel.substring(7);
        if (tel !== "")
            return tel;
        return app.roleLabel !== "" ? app.roleLabel : "账号";
    }

    function open() { visible = true; }
    function close() { visible = false; }

    // Right edge under the anchor's, at least 8 px inside the host on both sides.
    function toggleBelow(anchor, host) {
        if (visible) {
            close();
            return;
        }
        if (anchor && host) {
            const p = anchor.mapToItem(host, 0, anchor.height);
            x = Math.min(Math.max(8, p.x + anchor.width - width), host.width - width - 8);
            y = p.y + 8;
        }
        open();
    }

    function choose(id) {
        close();
        action(id);
    }

    width: 248
    height: column.implicitHeight + 14
    visible: false
    z: 10000

    // Any press beside the open menu closes it.
    MouseArea {
        objectName: "accountMenuLayer"
        parent: menu.parent
        anchors.fill: parent
        z: menu.z - 1
        visible: menu.visible
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: menu.close()
    }

    Rectangle {
        x: -10
        y: 10 - 8
        width: menu.width + 20
        height: menu.height + 16
        radius: 14
        color: Qt.rgba(0, 0, 0, menu.dark ? 0.45 : 0.08)
    }
    Rectangle {
        x: -4
        y: 6 - 4
        width: menu.width + 8
        height: menu.height + 8
        radius: 10
        color: Qt.rgba(0, 0, 0, menu.dark ? 0.55 : 0.10)
    }

    Rectangle {
        objectName: "accountMenuPanel"
        anchors.fill: parent
        radius: 8
        color: menu.dark ? "#1E2530" : Theme.cardBg
        border.width: 1
        border.color: menu.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
        clip: true

        Column {
            id: column
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 2

            Rectangle {
                width: parent.width
                height: 64
                radius: 6
                color: menu.headFill

                Item {
                    id: avatar
                    objectName: "accountMenuAvatar"
                    readonly property bool shown: app.avatarSource !== "" && picture.status === Image.Ready
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44

                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: menu.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
                        border.width: 1
                        border.color: menu.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.08)
                    }
                    Image {
                        id: picture
                        visible: false
                        source: app.avatarSource
                        asynchronous: true
                        cache: false
                        onStatusChanged: painter.requestPaint()
                    }
                    Canvas {
                        id: painter
                        anchors.fill: parent
                        visible: avatar.shown
                        onPaint: {
                            const ctx = getContext("2d");
                            ctx.reset();
                            if (!avatar.shown)
                                return;
                            // Cropped to fill the circle.
                            const side = Math.min(picture.sourceSize.width, picture.sourceSize.height);
                            const sx = (picture.sourceSize.width - side) / 2;
                            const sy = (picture.sourceSize.height - side) / 2;
                            ctx.save();
                            ctx.beginPath();
                            ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI);
                            ctx.clip();
                            ctx.drawImage(picture, sx, sy, side, side, 0, 0, width, height);
                            ctx.restore();
                        }
                    }
                    LineIcon {
                        objectName: "accountMenuUserIcon"
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        visible: !avatar.shown
                        name: "user"
                        weight: 1.5
                        stroke: Theme.textSecondary
                    }
                    Rectangle {
                        x: parent.width - width
                        y: parent.height - height
                        width: 16
                        height: 16
                        radius: 8
                        color: Theme.primary
                        border.width: 1
                        border.color: menu.headFill
                        LineIcon {
                            anchors.centerIn: parent
                            width: 9
                            height: 9
                            name: "camera"
                            weight: 1.6
                            stroke: Theme.onPrimary
                        }
                    }
                    TapHandler { onTapped: menu.choose("avatar") }
                }

                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        objectName: "accountMenuName"
                        width: parent.width
                        text: app.displayName !== "" ? app.displayName : (app.username !== "" ? app.username : "—")
                        font.pixelSize: 14
                        font.bold: true
                        color: menu.dark ? "#F5F7FA" : Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "accountMenuMobile"
                        width: parent.width
                        text: menu.secondLine()
                        font.pixelSize: 11
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                    }
                }
            }

            Item {
                width: parent.width
                height: 1
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 8
                    height: 1
                    color: menu.sepColor
                }
            }

            Repeater {
                model: [
                    { "id": "avatar", "text": "更换头像", "icon": "camera" },
                    { "id": "nickname", "text": "修改昵称", "icon": "edit" },
                    { "id": "password", "text": "修改密码", "icon": "key" },
                    { "id": "" },
                    { "id": "settings", "text": "外观设置", "icon": "paintpalette" },
                    { "id": "terms", "text": "用户协议", "icon": "open" },
                    { "id": "privacy", "text": "隐私政策", "icon": "open" },
                    { "id": "" },
                    { "id": "logout", "text": "退出登录", "icon": "logout" }
                ]

                Item {
                    id: row
                    required property var modelData
                    readonly property bool separator: modelData.id === ""
                    readonly property bool danger: modelData.id === "logout"
                    readonly property bool hot: !separator && hover.hovered
                    objectName: separator ? "" : "accountMenu_" + modelData.id
                    width: column.width
                    height: separator ? 9 : 34

                    Rectangle {
                        visible: row.separator
                        x: 8
                        width: parent.width - 16
                        height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        color: menu.sepMuted
                    }
                    Rectangle {
                        visible: !row.separator
                        anchors.fill: parent
                        radius: 6
                        color: !row.hot ? "transparent"
                             : row.danger ? Qt.rgba(menu.logoutSoft.r, menu.logoutSoft.g, menu.logoutSoft.b, menu.dark ? 0.10 : 0.08)
                             : menu.dark ? "#2A3444" : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10)
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10
                            LineIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                name: row.separator ? "open" : row.modelData.icon
                                weight: 1.5
                                stroke: row.danger ? menu.logoutSoft : row.hot ? Theme.primary : menu.idleInk
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 26
                                text: row.separator ? "" : row.modelData.text
                                font.pixelSize: 13
                                elide: Text.ElideRight
                                color: row.danger ? (row.hot ? menu.logoutSoft : menu.idleInk)
                                                  : (row.hot ? (menu.dark ? "#F5F7FA" : Theme.textPrimary) : menu.idleInk)
                                Behavior on color { ColorAnimation { duration: 120 } }
                            }
                        }
                    }
                    HoverHandler {
                        id: hover
                        enabled: !row.separator
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        enabled: !row.separator
                        onTapped: menu.choose(row.modelData.id)
                    }
                }
            }
        }
    }
}
