import QtQuick
import QtQuick.Controls

// The signed-in layout: top bar, side rail, the page area, the support drawer, the account menu and
// the nickname and password prompts.
Item {
    id: shell

    property string deviceFilter: ""
    property var accountMenu: null

    readonly property bool dark: Theme.isDark
    readonly property color mutedInk: dark ? "#8B94A3" : "#8B7E6A"
    readonly property color hotInk: dark ? "#F2F4F7" : "#1C1917"
    readonly property bool menuOpen: accountMenu !== null && accountMenu.visible

    readonly property var railEntries: [
        { id: "home", label: "工作台", icon: "grid2" },
        { id: "devices", label: "设备", icon: "iphone" },
        { id: "buy", label: "购买", icon: "cart" },
        { id: "renew", label: "续费", icon: "circlepath" },
        { id: "redeem", label: "激活码", icon: "key" },
        { id: "settings", label: "设置", icon: "gearshape" },
        { id: "support", label: "客服", icon: "headphones" }
    ]

    function railActive(id) {
        if (id === "support")
            return app.csOpen;
        if (app.csOpen)
            return false;
        return app.currentPage === id || (id === "buy" && app.currentPage === "commerce");
    }

    function railActivate(id) {
        if (id !== "support")
            app.navigate(id);
        else if (app.csOpen)
            app.closeCsDesk();
        else
            app.openCsDesk();
    }

    function accountAction(id) {
        switch (id) {
        case "avatar":
            app.pickAvatar();
            break;
        case "nickname":
            nicknamePrompt.openText("修改昵称", "显示在顶栏与头像菜单", "昵称", app.nickname);
            break;
        case "password":
            passwordPrompt.openPassword("修改密码", "修改成功后需重新登录");
            break;
        case "settings":
            app.navigate("settings");
            break;
        case "terms":
        case "privacy":
            shell.Window.window.openLegal(id);
            break;
        case "logout":
            app.logout();
            break;
        }
    }

    function toggleAccountMenu() {
        if (!accountMenu) {
            const component = Qt.createComponent("AccountMenu.qml");
            if (component.status !== Component.Ready) {
                console.warn("account menu unavailable:", component.errorString());
                return;
            }
            accountMenu = component.createObject(shell, { z: 80 });
            accountMenu.action.connect(accountAction);
        }
        accountMenu.toggleBelow(accountChip, shell);
    }

    DuneBackdrop {}

    // A rounded chip of the top bar; colour changes fade over 120 ms.
    component BarChip: Rectangle {
        id: chip
        property bool hot: chipHover.hovered
        property color ink: hot ? shell.hotInk : shell.mutedInk
        property alias hoveredNow: chipHover.hovered
        default property alias content: chipRow.data
        signal clicked()

        height: 28
        width: chipRow.implicitWidth + 24
        radius: 14
        color: shell.dark ? Qt.rgba(1, 1, 1, chipHover.hovered ? 0.10 : 0.06)
                          : Qt.rgba(0, 0, 0, chipHover.hovered ? 0.07 : 0.04)
        Behavior on color { ColorAnimation { duration: 120 } }
        Behavior on ink { ColorAnimation { duration: 120 } }

        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
        }
        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: chip.clicked() }
    }

    component ChipLabel: Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        font.pixelSize: 12
    }

    // An 18 px round avatar: the picture cropped to fill a circle, or the user icon.
    component RoundAvatar: Item {
        id: avatar
        property string source: ""
        readonly property bool shown: source !== "" && painter.isImageLoaded(source)
        width: 18
        height: 18

        Canvas {
            id: painter
            anchors.fill: parent
            visible: avatar.shown
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                if (!isImageLoaded(avatar.source))
                    return;
                ctx.save();
                ctx.beginPath();
                ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI);
                ctx.clip();
                ctx.drawImage(avatar.source, 0, 0, width, height);
                ctx.restore();
            }
            onImageLoaded: requestPaint()
        }
        onSourceChanged: {
            if (source !== "")
                painter.loadImage(source);
            painter.requestPaint();
        }
        LineIcon {
            anchors.fill: parent
            visible: !avatar.shown
            name: "user"
            weight: 1.5
            stroke: accountChip.ink
        }
    }

    Rectangle {
        id: topBar
        objectName: "topBar"
        width: parent.width
        height: Theme.hBar
        z: 10
        color: shell.dark ? Qt.rgba(0.10, 0.13, 0.20, 0.92) : "#FDF9F3"

        Rectangle {
            visible: shell.dark
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: Theme.pagePad
            anchors.rightMargin: Theme.pagePad

            Item {
                id: brand
                width: 132
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: brandLogo
                    anchors.fill: parent
                    source: Theme.logoSource + "?v=" + Theme.mode
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignLeft
                    smooth: true
                    mipmap: true
                    cache: false
                }
                Text {
                    textFormat: Text.PlainText
                    visible: brandLogo.status !== Image.Ready
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Vantorin"
                    font.pixelSize: 18
                    font.bold: true
                    color: shell.dark ? Theme.primary : "#1A7AE8"
                }
            }

            Rectangle {
                id: search
                anchors.left: brand.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(400, chips.x - x - 10))
                height: Theme.hControl
                radius: Theme.radiusControl
                color: shell.dark ? "#161B24" : Theme.surface2
                border.width: searchField.activeFocus ? 1 : 0
                border.color: Theme.primary

                LineIcon {
                    id: searchIcon
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: "search"
                    stroke: Theme.textSecondary
                }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    anchors.left: searchIcon.right
                    anchors.leftMargin: 4
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height
                    leftPadding: 4
                    placeholderText: "搜索设备 / ID"
                    placeholderTextColor: Theme.textSecondary
                    color: Theme.textPrimary
                    selectionColor: Theme.primary
                    selectedTextColor: Theme.onPrimary
                    font.pixelSize: Theme.fontBody
                    background: null
                    onTextChanged: shell.deviceFilter = text
                }
            }

            Row {
                id: chips
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                BarChip {
                    id: themeChip
                    objectName: "themeChip"
                    onClicked: Theme.toggle()
                    ToolTip.visible: hoveredNow
                    ToolTip.delay: 280
                    ToolTip.text: "切换沙漠暗夜 / 暖沙白昼"
                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        weight: 1.6
                        name: "paintpalette"
                        stroke: themeChip.ink
                    }
                    ChipLabel { text: "主题"; color: themeChip.ink }
                }

                Rectangle {
                    readonly property color tone: shell.dark ? "#00E5C8" : "#2F6B4F"
                    height: 28
                    width: onlineText.implicitWidth + 24
                    radius: 14
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.10)
                    Text {
                        id: onlineText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "在线设备 " + app.devices.count
                        color: parent.tone
                        font.pixelSize: 12
                    }
                }

                BarChip {
                    id: refreshChip
                    onClicked: {
                        app.refreshDevices();
                        app.refreshThumbs();
                    }
                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        weight: 1.6
                        name: "clockwise"
                        stroke: refreshChip.ink
                    }
                    ChipLabel { text: "刷新"; color: refreshChip.ink }
                }

                BarChip {
                    id: accountChip
                    objectName: "accountChip"
                    hot: hoveredNow || shell.menuOpen
                    onClicked: shell.toggleAccountMenu()
                    ToolTip.visible: hoveredNow && !shell.menuOpen
                    ToolTip.delay: 280
                    ToolTip.text: "账号与个人资料"
                    RoundAvatar {
                        anchors.verticalCenter: parent.verticalCenter
                        source: app.avatarSource
                    }
                    ChipLabel {
                        width: Math.min(implicitWidth, 140)
                        elide: Text.ElideRight
                        text: app.displayName !== "" ? app.displayName : app.username !== "" ? app.username : "—"
                        color: accountChip.ink
                    }
                    LineIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        weight: 1.6
                        name: "chevron"
                        stroke: accountChip.ink
                        rotation: shell.menuOpen ? 180 : 0
                        Behavior on rotation { NumberAnimation { duration: 120 } }
                    }
                }
            }
        }
    }

    Rectangle {
        id: rail
        objectName: "sideRail"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: 176
        color: shell.dark ? Qt.rgba(0.08, 0.11, 0.16, 0.96) : "#FDF9F3"

        Rectangle {
            visible: shell.dark
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Qt.rgba(1, 1, 1, 0.04)
        }

        Column {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 4

            Repeater {
                model: shell.railEntries
                Rectangle {
                    id: entry
                    required property var modelData
                    readonly property bool active: shell.railActive(modelData.id)
                    readonly property color ink: active ? Theme.primary : shell.dark ? Theme.textSecondary : "#8B7E6A"
                    objectName: "rail_" + modelData.id
                    width: parent.width
                    height: Theme.hNav
                    radius: Theme.radiusControl
                    color: active ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
                                  : entryHover.hovered ? (shell.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03))
                                  : "transparent"

                    Rectangle {
                        visible: entry.active
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 3
                        height: 18
                        radius: 1.5
                        color: Theme.primary
                        opacity: 0.85
                    }
                    LineIcon {
                        id: entryIcon
                        x: 18
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        weight: 2
                        name: entry.modelData.icon
                        stroke: entry.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: entryIcon.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        color: entry.ink
                        font.pixelSize: Theme.fontBody
                        font.bold: entry.active
                    }
                    HoverHandler { id: entryHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: shell.railActivate(entry.modelData.id) }
                }
            }
        }
    }

    Item {
        id: pageArea
        objectName: "pageArea"
        anchors.top: topBar.bottom
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        component PageSlot: Loader {
            anchors.fill: parent
            anchors.margins: Theme.pagePad
        }

        PageSlot {
            id: homePage
            source: "HomePage.qml"
            visible: app.currentPage === "home"
        }
        Binding {
            target: homePage.item
            property: "filterText"
            value: shell.deviceFilter
            when: homePage.status === Loader.Ready
        }
        PageSlot {
            source: "DevicesPage.qml"
            visible: app.currentPage === "devices"
        }
        PageSlot {
            source: "CommercePage.qml"
            visible: ["commerce", "buy", "renew", "redeem"].indexOf(app.currentPage) >= 0
        }
        PageSlot {
            source: "SettingsPage.qml"
            visible: app.currentPage === "settings"
        }
    }

    Loader {
        anchors.fill: parent
        z: 50
        source: "SupportDrawer.qml"
    }

    DarkPrompt {
        id: nicknamePrompt
        onAccepted: (value) => {
            const nick = value.trim();
            if (nick !== "")
                app.setNickname(nick);
        }
    }

    DarkPrompt {
        id: passwordPrompt
        onAccepted: (value, secondary) => app.changePassword(value || "", secondary || "")
    }
}
