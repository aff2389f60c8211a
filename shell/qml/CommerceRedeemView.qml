import QtQuick
import QtQuick.Controls

// The redeem side of the commerce page: typed codes to open or renew devices on the left, the
// customer's own cards on the right.
Item {
    id: view

    required property var page

    property string search: ""

    readonly property bool dark: Theme.isDark

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.fontCaption
    }

    component Heading: Text {
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.pixelSize: Theme.fontSection
        font.bold: true
    }

    function matchesSearch(row) {
        const needle = search.trim().toLowerCase();
        return needle === "" || String(row.cardNo || "").toLowerCase().indexOf(needle) >= 0
            || String(row.proName || "").toLowerCase().indexOf(needle) >= 0;
    }

    ElevatedCard {
        id: useCard
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 380

        Flickable {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: useActions.top
            anchors.margins: useCard.pad
            contentHeight: useColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: useColumn
                width: parent.width
                spacing: 10

                Heading { text: "办理" }
                Row {
                    spacing: 6
                    ChipBtn {
                        objectName: "redeemOpen"
                        text: "开新机"; on: view.page.redeemKind === "open"
                        onClicked: view.page.redeemKind = "open"
                    }
                    ChipBtn {
                        objectName: "redeemRenew"
                        text: "续费"; on: view.page.redeemKind === "renew"
                        onClicked: view.page.redeemKind = "renew"
                    }
                }
                Caption { text: "激活码"; color: Theme.textPrimary }
                Caption {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: view.page.redeemKind === "renew" ? "粘贴激活码续费到所选云机；码数须与台数一致（最多 50）。"
                                                           : "粘贴一个或多个激活码开到自己名下（逗号 / 空格 / 换行，最多 50）。"
                }
                ScrollView {
                    width: parent.width
                    height: 128
                    background: Rectangle {
                        radius: Theme.radiusControl
                        color: view.dark ? "#161B24" : Theme.surface2
                        border.width: 1
                        border.color: Theme.border
                    }
                    TextArea {
                        textFormat: TextEdit.PlainText
                        objectName: "cardInput"
                        text: view.page.card
                        onTextChanged: if (view.page.card !== text) view.page.card = text
                        placeholderText: "在此粘贴激活码…"
                        placeholderTextColor: Theme.textSecondary
                        color: Theme.textPrimary
                        selectionColor: Theme.primary
                        selectedTextColor: Theme.onPrimary
                        font.pixelSize: Theme.fontBody
                        wrapMode: TextEdit.Wrap
                        background: null
                    }
                }
                StatusPill {
                    objectName: "parsedCount"
                    text: "已识别 " + view.page.parsedCardCount + " 张 · 上限 50"
                    tone: view.page.parsedCardCount > 0 ? Theme.primary : Theme.textSecondary
                }

                Column {
                    visible: view.page.redeemKind === "renew"
                    width: parent.width
                    spacing: 8

                    Row {
                        spacing: 6
                        Caption { anchors.verticalCenter: parent.verticalCenter; text: "选云机"; color: Theme.textPrimary }
                        ChipBtn { text: "全选"; onClicked: view.page.selectAllRedeemDevices() }
                        ChipBtn { text: "反选"; onClicked: view.page.invertRedeemDevices() }
                    }
                    CommerceFolderChips { page: view.page; width: parent.width }
                    ListView {
                        id: deviceList
                        width: parent.width
                        height: 220
                        clip: true
                        model: view.page.pickerRows
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Item {
                            id: deviceLine
                            required property int modelData
                            readonly property string deviceId: app.devices.idAt(modelData)
                            readonly property string name: app.devices.nameAt(modelData) || deviceId
                            readonly property bool ticked: view.page.renewSet.has(deviceId)
                            objectName: "redeemDevice_" + deviceId
                            width: deviceList.width
                            height: 30

                            Rectangle {
                                id: tick
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                radius: 4
                                color: deviceLine.ticked ? Theme.primary : "transparent"
                                border.width: 1
                                border.color: deviceLine.ticked ? Theme.primary : Theme.textSecondary
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    visible: deviceLine.ticked
                                    text: "✓"
                                    color: Theme.onPrimary
                                    font.pixelSize: Theme.fontMini
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: tick.right
                                anchors.leftMargin: 8
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                text: "#" + deviceLine.deviceId + "  " + deviceLine.name
                                color: Theme.textPrimary
                                font.pixelSize: Theme.fontCaption
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: view.page.toggleRenew(deviceLine.deviceId)
                            }
                        }
                    }
                    Caption {
                        objectName: "countMismatch"
                        visible: !view.page.redeemCountMatch && view.page.parsedCardCount > 0
                        text: "码数 " + view.page.parsedCardCount + " 与台数 " + view.page.renewCount + " 须一致"
                        color: Theme.danger
                    }
                    Caption { text: "已选 " + view.page.renewCount + " 台" }
                }
            }
        }

        // The actions stay in sight however long the device list grows.
        Row {
            id: useActions
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: useCard.pad
            spacing: 8
            GoldToolBtn {
                objectName: "checkButton"
                text: app.busy ? "校验中…" : "校验"
                enabled: !app.busy && view.page.parsedCardCount > 0
                opacity: enabled ? 1 : 0.45
                onClicked: app.checkRedeemCode(view.page.card)
            }
            GoldToolBtn {
                objectName: "confirmRedeem"
                solid: true
                minW: 120
                text: app.busy ? "处理中…" : view.page.redeemKind === "renew" ? "确认续费" : "确认开卡"
                enabled: !app.busy && view.page.parsedCardCount > 0 && view.page.redeemCountMatch
                opacity: enabled ? 1 : 0.45
                onClicked: view.page.confirmRedeem()
            }
        }
    }

    ElevatedCard {
        id: listCard
        objectName: "cardListCard"
        anchors.left: useCard.right
        anchors.leftMargin: Theme.pageGap
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Column {
            id: listHead
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: listCard.pad
            spacing: 10

            Rectangle {
                width: parent.width
                height: 56
                radius: Theme.radiusControl
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, view.dark ? 0.12 : 0.08)
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text { textFormat: Text.PlainText; text: "没有激活码？"; color: Theme.textPrimary; font.pixelSize: Theme.fontBody; font.bold: true }
                    Caption { text: "去购买兑换卡，开到自己名下" }
                }
                GoldToolBtn {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    solid: true
                    text: "购买兑换卡"
                    onClicked: app.navigate("buy")
                }
            }

            // The chips follow the heading on its line when both fit; otherwise they wrap below it.
            Item {
                id: cardsHead
                readonly property real chipsWidth: {
                    const chips = cardChips.children;
                    let w = -cardChips.spacing;
                    for (let i = 0; i < chips.length; ++i)
                        w += chips[i].width + cardChips.spacing;
                    return Math.ceil(w);
                }
                readonly property bool oneLine: cardsHeading.implicitWidth + 12 + chipsWidth <= width
                width: parent.width
                height: oneLine ? Theme.hControl : Theme.hControl + 8 + cardChips.height
                Heading {
                    id: cardsHeading
                    objectName: "cardsHeading"
                    height: Theme.hControl
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: "激活码管理"
                }
                Flow {
                    id: cardChips
                    objectName: "cardChips"
                    x: cardsHead.width - width
                    y: cardsHead.oneLine ? 0 : Theme.hControl + 8
                    width: cardsHead.oneLine ? cardsHead.chipsWidth : cardsHead.width
                    spacing: 4
                    ChipBtn { objectName: "selectAllUnused"; text: "全选未用"; onClicked: view.page.selectAllUnusedCards() }
                    ChipBtn { objectName: "invertCards"; text: "反选"; onClicked: view.page.invertPickedCards() }
                    ChipBtn { objectName: "fillLeft"; text: "填入左侧"; onClicked: view.page.fillPickedIntoLeft() }
                    ChipBtn {
                        objectName: "batchRedeem"
                        text: view.page.redeemKind === "renew" ? "批量续费" : "批量开卡"
                        onClicked: view.page.batchRedeem()
                    }
                    TextField {
                        objectName: "cardSearch"
                        width: 140
                        height: Theme.hControl
                        placeholderText: "搜索卡号"
                        placeholderTextColor: Theme.textSecondary
                        color: Theme.textPrimary
                        font.pixelSize: Theme.fontCaption
                        leftPadding: 10
                        onTextChanged: view.search = text
                        background: Rectangle {
                            radius: Theme.radiusControl
                            color: view.dark ? "#161B24" : Theme.surface2
                            border.width: 1
                            border.color: Theme.border
                        }
                    }
                    GoldToolBtn { objectName: "refreshCards"; text: "刷新"; minW: 56; onClicked: view.page.loadRedeem() }
                }
            }

            Row {
                spacing: 4
                Repeater {
                    model: ["全部", "未使用", "已使用", "已作废"]
                    ChipBtn {
                        required property string modelData
                        required property int index
                        objectName: "cardTab_" + index
                        text: modelData
                        on: view.page.redeemFilter === index
                        onClicked: {
                            view.page.redeemFilter = index;
                            view.page.loadRedeem();
                        }
                    }
                }
            }
        }

        ListView {
            id: cardList
            objectName: "cardList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: listHead.bottom
            anchors.bottom: parent.bottom
            anchors.margins: listCard.pad
            clip: true
            model: app.redeemCards
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: cardLine
                required property var modelData
                readonly property bool unused: modelData.state === 1
                readonly property bool picked: view.page.pickedCards.indexOf(modelData.cardNo) >= 0
                readonly property bool shown: view.matchesSearch(modelData)
                objectName: "card_" + modelData.cardNo
                width: cardList.width
                height: shown ? 68 : 0
                visible: shown

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.border
                }

                Rectangle {
                    id: cardTick
                    objectName: "cardTick_" + cardLine.modelData.cardNo
                    anchors.verticalCenter: parent.verticalCenter
                    visible: cardLine.unused
                    width: 16
                    height: 16
                    radius: 4
                    color: cardLine.picked ? Theme.primary : "transparent"
                    border.width: 1
                    border.color: cardLine.picked ? Theme.primary : Theme.textSecondary
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: cardLine.picked
                        text: "✓"
                        color: Theme.onPrimary
                        font.pixelSize: Theme.fontMini
                    }
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -6
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.page.togglePickedCard(cardLine.modelData.cardNo)
                    }
                }

                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 28
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Row {
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            text: view.page.maskCard(cardLine.modelData.cardNo)
                            color: Theme.textPrimary
                            font.pixelSize: Theme.fontBody
                            font.bold: true
                        }
                        LineIcon {
                            objectName: "copyCard_" + cardLine.modelData.cardNo
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            name: "copy"
                            stroke: Theme.textSecondary
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -4
                                cursorShape: Qt.PointingHandCursor
                                onClicked: app.copyText(cardLine.modelData.cardNo)
                            }
                        }
                    }
                    Caption {
                        text: (cardLine.modelData.proName || "方案") + " · 有效期 " + (cardLine.modelData.expire || "—")
                    }
                }

                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    StatusPill {
                        anchors.verticalCenter: parent.verticalCenter
                        text: cardLine.modelData.stateLabel || ""
                        tone: cardLine.unused ? Theme.success : Theme.textSecondary
                    }
                    GoldToolBtn {
                        objectName: "redeemNow_" + cardLine.modelData.cardNo
                        visible: cardLine.unused
                        text: "兑换开卡"
                        onClicked: view.page.redeemCardNow(cardLine.modelData.cardNo)
                    }
                }
            }
        }

        EmptyZandrel {
            anchors.centerIn: cardList
            visible: cardList.count === 0
            message: "暂无记录"
            hint: "去购买兑换卡"
        }
    }
}
