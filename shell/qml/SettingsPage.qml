import QtQuick

// The look (dark, light or following the clock), the legal documents, and the local data folder
// with the client's version. Everything is bound to Theme and app; the page keeps no state.
Item {
    id: page
    objectName: "settingsPage"

    readonly property bool darkChosen: !Theme.followSystem && Theme.mode === "dark"
    readonly property bool lightChosen: !Theme.followSystem && Theme.mode === "light"

    function openLegal(kind) {
        const win = page.Window.window;
        if (win && win.openLegal)
            win.openLegal(kind);
    }

    // A small picture of the shell in one look.
    component ThemeMini: Rectangle {
        id: mini
        property bool dark: true
        readonly property color pageColour: dark ? "#263445" : "#F2ECE4"
        readonly property color cardColour: dark ? "#1E2530" : "#FFFFFF"
        readonly property color railColour: dark ? "#10151C" : "#FFF7ED"
        readonly property color accent: dark ? "#E8A33D" : "#E8871E"
        readonly property color ink: dark ? "#E8EEF6" : "#1C1917"
        readonly property color mute: dark ? "#8B94A3" : "#8B7E6A"
        readonly property color well: dark ? "#12161E" : "#2C2620"

        radius: 10
        clip: true
        color: pageColour
        border.width: dark ? 0 : 1
        border.color: "#E8E3DA"

        Rectangle {
            id: miniBar
            width: parent.width
            height: 16
            color: mini.dark ? "#141A24" : "#FFFFFF"
            Rectangle { x: 6; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 4; radius: 2; color: mini.accent }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 6
                radius: 3
                color: mini.dark ? "#1E2530" : "#F3EBE0"
            }
        }
        Rectangle {
            id: miniRail
            anchors.top: miniBar.bottom
            anchors.bottom: parent.bottom
            width: 22
            color: mini.railColour
            Column {
                x: 4
                y: 8
                spacing: 6
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        width: 14
                        height: 4
                        radius: 2
                        color: index === 0 ? mini.accent : mini.mute
                        opacity: index === 0 ? 0.9 : 0.45
                    }
                }
            }
        }
        Rectangle {
            anchors.top: miniBar.bottom
            anchors.left: miniRail.right
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            radius: 5
            color: mini.cardColour
            Row {
                anchors.centerIn: parent
                spacing: 6
                Repeater {
                    model: 2
                    Rectangle {
                        width: 22
                        height: 38
                        radius: 4
                        color: mini.well
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 9
                            width: 10
                            height: 10
                            radius: 5
                            color: mini.accent
                            opacity: 0.28
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 26
                            width: 12
                            height: 2
                            color: mini.mute
                            opacity: 0.7
                        }
                    }
                }
            }
        }
    }

    // "使用中" on the card in use.
    component InUsePill: Rectangle {
        width: inUse.implicitWidth + 20
        height: 26
        radius: 13
        color: Theme.primary
        Text {
            id: inUse
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "使用中"
            color: Theme.onPrimary
            font.bold: true
            font.pixelSize: Theme.fontCaption
        }
    }

    component ChoiceHint: Text {
        textFormat: Text.PlainText
        color: Theme.primary
        font.bold: true
        font.pixelSize: Theme.fontCaption
    }

    // One look: its picture, name and description; tinted with its accent while chosen.
    component LookCard: ElevatedCard {
        id: look
        property bool darkLook: true
        property bool chosen: false
        property string title: ""
        property string description: ""
        signal picked()

        interactive: true
        selected: chosen
        color: chosen ? (darkLook ? Qt.rgba(0xE8 / 255, 0xA3 / 255, 0x3D / 255, 0.10)
                                  : Qt.rgba(0xE8 / 255, 0x87 / 255, 0x1E / 255, 0.10))
                      : Theme.cardBg

        ThemeMini {
            id: preview
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 112
            height: 124
            dark: look.darkLook
        }
        Column {
            anchors.left: preview.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: look.title
                font.pixelSize: Theme.fontSection
                font.bold: true
                color: Theme.textPrimary
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: look.description
                font.pixelSize: Theme.fontCaption
                color: Theme.textSecondary
                wrapMode: Text.Wrap
            }
            InUsePill { visible: look.chosen }
            ChoiceHint { visible: !look.chosen; text: "点击切换" }
        }
        TapHandler { onTapped: look.picked() }
    }

    Column {
        anchors.fill: parent
        spacing: Theme.pageGap

        Text {
            textFormat: Text.PlainText
            text: "外观主题"
            font.pixelSize: Theme.fontTitle
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: "沙漠暗夜 / 暖沙白昼 / 跟随系统。跟随按本机时间 " + Theme.followWindow
                  + " 白昼、其余暗夜，到点自动切。当前 " + Theme.packName
            font.pixelSize: Theme.fontCaption
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        Row {
            width: parent.width
            spacing: 14
            LookCard {
                objectName: "darkLookCard"
                width: (parent.width - parent.spacing) / 2
                height: 176
                darkLook: true
                chosen: page.darkChosen
                title: "沙漠暗夜"
                description: "深空底 · 抬升面板 · 深屏井预览"
                onPicked: Theme.setMode("dark")
            }
            LookCard {
                objectName: "lightLookCard"
                width: (parent.width - parent.spacing) / 2
                height: 176
                darkLook: false
                chosen: page.lightChosen
                title: "暖沙白昼"
                description: "奶油底 · 白卡 · 深色预览井防撕裂"
                onPicked: Theme.setMode("light")
            }
        }
        ElevatedCard {
            id: followCard
            objectName: "followCard"
            width: parent.width
            height: 84
            interactive: true
            selected: Theme.followSystem
            color: Theme.followSystem ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10) : Theme.cardBg
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: followState.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: "跟随系统"
                    font.pixelSize: Theme.fontSection
                    font.bold: true
                    color: Theme.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "每天 " + Theme.followWindow + " 白昼，其余暗夜。跟本机时钟，不是桌面壁纸，也不是 Windows 深浅色。"
                    font.pixelSize: Theme.fontCaption
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
            Item {
                id: followState
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(followPill.width, followHint.implicitWidth)
                height: 26
                InUsePill { id: followPill; anchors.right: parent.right; visible: Theme.followSystem }
                ChoiceHint {
                    id: followHint
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !Theme.followSystem
                    text: "点击启用"
                }
            }
            // Turned off only by choosing a look card.
            TapHandler {
                onTapped: {
                    if (!Theme.followSystem)
                        Theme.followSystem = true;
                }
            }
        }
        ElevatedCard {
            width: parent.width
            height: 88
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    text: "法律文件"
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    color: Theme.cardInk
                }
                Row {
                    spacing: 20
                    Text {
                        textFormat: Text.PlainText
                        objectName: "settingsTermsLink"
                        text: "用户协议"
                        color: Theme.primary
                        font.pixelSize: Theme.fontBody
                        TapHandler { onTapped: page.openLegal("terms") }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "settingsPrivacyLink"
                        text: "隐私政策"
                        color: Theme.primary
                        font.pixelSize: Theme.fontBody
                        TapHandler { onTapped: page.openLegal("privacy") }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                }
            }
        }
        ElevatedCard {
            width: parent.width
            height: 108
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: "本地目录"
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    color: Theme.cardInk
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "settingsDataDir"
                    width: parent.width
                    text: app.dataDir
                    font.pixelSize: Theme.fontCaption
                    color: Theme.textSecondary
                    wrapMode: Text.WrapAnywhere
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "settingsVersion"
                    text: app.versionText + " · theme/mode"
                    font.pixelSize: Theme.fontCaption
                    color: Theme.textSecondary
                }
            }
        }
        Item {
            width: 1
            height: 1
        }
    }
}
