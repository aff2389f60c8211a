import QtQuick
import QtQuick.Controls

// The plan side of the commerce page (buy, renew and switch): devices, categories and the package
// grid on the left, the settlement column on the right.
Item {
    id: view

    required property var page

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

    ElevatedCard {
        id: planCard
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: settlement.left
        anchors.rightMargin: Theme.pageGap

        Flickable {
            anchors.fill: parent
            anchors.margins: planCard.pad
            contentHeight: planColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: planColumn
                width: parent.width
                spacing: 12

                Heading {
                    text: view.page.mode === "switch" ? "换机套餐" : view.page.mode === "buy" ? "云端型号 · 套餐" : "续费套餐"
                }

                Column {
                    visible: view.page.mode === "renew"
                    width: parent.width
                    spacing: 8

                    Row {
                        spacing: 8
                        Caption { anchors.verticalCenter: parent.verticalCenter; text: "选择设备" }
                        Caption {
                            objectName: "renewCountText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "已选 " + view.page.renewCount + " 台"
                            color: Theme.primary
                        }
                        ChipBtn { text: "全选"; onClicked: view.page.selectAllRedeemDevices() }
                        ChipBtn { text: "反选"; onClicked: view.page.invertRedeemDevices() }
                    }

                    CommerceFolderChips { page: view.page; width: parent.width }

                    // Chips in cells of one width, made only for the lines in sight: a fleet of
                    // thousands scrolls inside this box instead of making a chip per device.
                    GridView {
                        id: renewChips
                        objectName: "renewChips"
                        readonly property int lines: Math.ceil(count / Math.max(1, Math.floor(width / cellWidth)))
                        width: parent.width
                        height: Math.min(lines, 6) * cellHeight
                        cellWidth: 132
                        cellHeight: Theme.hControl + 6
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: lines > 6
                        ScrollBar.vertical: ScrollBar {}
                        model: view.page.mode === "renew" ? view.page.pickerRows : []
                        delegate: ChipBtn {
                            required property int modelData
                            readonly property string deviceId: app.devices.idAt(modelData)
                            readonly property string name: app.devices.nameAt(modelData)
                            objectName: "renewDevice_" + deviceId
                            width: Math.min(renewChips.cellWidth - 6, Math.max(40, implicitWidth))
                            text: name === "" || name === deviceId ? "#" + deviceId : name
                            on: view.page.renewSet.has(deviceId)
                            onClicked: view.page.toggleRenew(deviceId)
                        }
                    }
                }

                Caption {
                    visible: view.page.mode === "switch" && view.page.renewCount === 0
                    text: "请先在设备页勾选要换的设备"
                    color: Theme.danger
                }

                Flow {
                    visible: view.page.mode !== "switch"
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: view.page.cates
                        ChipBtn {
                            required property string modelData
                            objectName: "cate_" + modelData
                            text: modelData
                            on: view.page.currentCate === modelData
                            onClicked: view.page.chooseCate(modelData)
                        }
                    }
                }

                Row {
                    visible: view.page.showPreset
                    spacing: 6
                    ChipBtn {
                        objectName: "presetStd"
                        text: "标准版"; on: view.page.preset === "std"
                        onClicked: view.page.choosePreset("std")
                    }
                    ChipBtn {
                        objectName: "presetPreset"
                        text: "预装版"; on: view.page.preset === "preset"
                        onClicked: view.page.choosePreset("preset")
                    }
                }

                Grid {
                    id: grid
                    objectName: "packageGrid"
                    width: parent.width
                    columns: Math.max(1, Math.floor((width + spacing) / (156 + spacing)))
                    spacing: 12

                    Repeater {
                        model: view.page.packages
                        Rectangle {
                            id: cell
                            required property var modelData
                            required property int index
                            readonly property bool chosen: view.page.selected !== null && view.page.selected.proId === modelData.proId
                            readonly property string note: view.page.packageNote(modelData)
                            objectName: "package_" + modelData.proId
                            width: 156
                            height: 148
                            radius: Theme.radiusCard
                            color: chosen ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, view.dark ? 0.14 : 0.10)
                                          : Theme.surface2
                            border.width: chosen ? 2 : 1
                            border.color: chosen ? Theme.primary : Theme.border

                            StatusPill {
                                x: 10
                                y: 10
                                text: view.page.promoTag(cell.index)
                                tone: Theme.primary
                            }

                            Column {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: 12
                                anchors.topMargin: 40
                                spacing: 4

                                Text {
                                    textFormat: Text.PlainText
                                    text: cell.modelData.label || ""
                                    color: Theme.textPrimary
                                    font.pixelSize: Theme.fontBody
                                    font.bold: true
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: "¥" + view.page.money(cell.modelData.price)
                                    color: Theme.primary
                                    font.pixelSize: cell.chosen ? Theme.fontTitle : Theme.fontSection
                                    font.bold: true
                                }
                                Caption {
                                    visible: text !== ""
                                    text: cell.modelData.giftDays > 0 ? "含赠 " + cell.modelData.giftDays + " 天"
                                        : cell.note === "" ? "激活即用" : ""
                                    font.pixelSize: Theme.fontMini
                                }
                                Caption {
                                    width: parent.width
                                    visible: cell.note !== ""
                                    text: cell.note
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.fontMini
                                }
                            }

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: view.page.pid = cell.modelData.proId
                            }
                        }
                    }
                }
            }
        }
    }

    ElevatedCard {
        id: settlement
        anchors.right: parent.right
        anchors.top: parent.top
        width: 280
        height: Math.min(parent.height, settleColumn.implicitHeight + 2 * pad)

        Column {
            id: settleColumn
            anchors.fill: parent
            anchors.margins: settlement.pad
            spacing: 10

            Heading { text: "结算" }
            Caption { text: "订单明细" }
            Text {
                textFormat: Text.PlainText
                objectName: "selectedText"
                width: parent.width
                wrapMode: Text.Wrap
                text: view.page.selected ? view.page.selected.cate + " · " + view.page.selected.label : "请选择套餐"
                color: Theme.textPrimary
                font.pixelSize: Theme.fontBody
                font.bold: true
            }
            Caption {
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                text: view.page.packageNote(view.page.selected)
            }

            Row {
                visible: view.page.mode === "buy"
                spacing: 8
                Caption { anchors.verticalCenter: parent.verticalCenter; text: "台数" }
                ChipBtn {
                    objectName: "numsMinus"
                    text: "−"
                    enabled: view.page.nums > 1
                    onClicked: view.page.nums = Math.max(1, view.page.nums - 1)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "numsText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    horizontalAlignment: Text.AlignHCenter
                    text: view.page.nums
                    color: Theme.textPrimary
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                }
                ChipBtn {
                    objectName: "numsPlus"
                    text: "+"
                    enabled: view.page.nums < 50
                    onClicked: view.page.nums = Math.min(50, view.page.nums + 1)
                }
            }

            Caption {
                visible: view.page.mode === "renew"
                text: "续费台数 × " + view.page.renewCount
            }

            Text {
                textFormat: Text.PlainText
                objectName: "amountText"
                text: "应付 ¥" + view.page.money(view.page.amount)
                color: Theme.primary
                font.pixelSize: Theme.fontTitle
                font.bold: true
            }

            Caption { text: "支付方式" }
            Repeater {
                model: [{ type: "alipay", label: "支付宝", icon: "qrc:/KvPc/assets/pay-alipay.png", tone: Theme.alipay },
                        { type: "wepay", label: "微信支付", icon: "qrc:/KvPc/assets/pay-wechat.png", tone: Theme.wechat }]
                Rectangle {
                    id: option
                    required property var modelData
                    readonly property bool chosen: view.page.payType === modelData.type
                    objectName: "pay_" + modelData.type
                    width: settleColumn.width
                    height: 40
                    radius: Theme.radiusControl
                    color: chosen ? Qt.rgba(option.modelData.tone.r, option.modelData.tone.g, option.modelData.tone.b, 0.12) : "transparent"
                    border.width: 1
                    border.color: chosen ? modelData.tone : Theme.border

                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Image {
                            objectName: "payIcon_" + option.modelData.type
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22
                            height: 22
                            source: option.modelData.icon
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: option.modelData.label
                            color: Theme.textPrimary
                            font.pixelSize: Theme.fontBody
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        visible: option.chosen
                        text: "✓"
                        color: option.modelData.tone
                        font.pixelSize: Theme.fontSection
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.page.payType = option.modelData.type
                    }
                }
            }

            GoldToolBtn {
                objectName: "payButton"
                width: parent.width
                solid: true
                text: app.busy ? "提交中…"
                    : view.page.mode === "switch" ? "确认换机" : view.page.mode === "renew" ? "确认续费" : "确认购买"
                enabled: !app.busy && view.page.selected !== null && (view.page.mode === "buy" || view.page.renewCount > 0)
                opacity: enabled ? 1 : 0.45
                onClicked: view.page.placeOrder()
            }

            Caption {
                visible: view.page.mode === "buy"
                width: parent.width
                wrapMode: Text.Wrap
                text: "付完有库存则出机；无库存自动发卡到兑换卡。"
                font.pixelSize: Theme.fontMini
            }
        }
    }
}
