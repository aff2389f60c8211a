import QtQuick

// The group-control box of the wall toolbar: the selected count and the batch, management and staff
// chips. Conditions that ask the models read the model's selection count itself, so that they are read
// again on every selection change (also one that keeps the count) and at no other time.
ToolbarBox {
    id: group

    required property var page

    readonly property int picked: app.devices.selectedCount
    readonly property bool personal: !page.staffTools
    readonly property bool hands: page.allowHands
    readonly property bool idleScope: page.staffTools && page.staffScope === "idle"
    readonly property bool allPicked: app.devices.selectedCount >= 0 && app.devices.wall.count >= 0
                                      && (personal ? app.devices.onWallAllSelected() : app.devices.wallAllSelected())
    readonly property bool ownedPicked: app.devices.selectedCount >= 0 && app.hasOwnedSelection()
    readonly property bool idlePicked: app.devices.selectedCount > 0 && page.selectedAllIdle()

    label: "群控"

    Text {
        textFormat: Text.PlainText
        height: Theme.hControl
        verticalAlignment: Text.AlignVCenter
        rightPadding: 4
        text: group.picked + " 台"
        color: Theme.primary
        font.pixelSize: Theme.fontCaption
        font.bold: true
    }

    ChipBtn { text: group.allPicked ? "取消全选" : "全选"; on: group.allPicked; onClicked: group.page.toggleAll() }
    ChipBtn { text: "反选"; onClicked: group.page.invertAll() }
    ChipBtn {
        text: "授权"; visible: group.personal; enabled: group.ownedPicked
        onClicked: group.page.openAuthFor(app.ownedSelectedIds())
    }
    ChipBtn {
        text: "移机"; visible: group.personal; enabled: group.ownedPicked
        onClicked: group.page.openMoveFor(app.ownedSelectedIds())
    }
    ChipBtn { text: "换机"; visible: group.personal; enabled: group.ownedPicked; onClicked: app.prepareSwitch() }
    ChipBtn {
        text: "换机"; visible: !group.personal && group.hands; enabled: group.picked > 0
        onClicked: group.page.openStaffSwitch()
    }
    ChipBtn {
        text: app.syncOn ? "同步中" : "同步"; on: app.syncOn; visible: group.hands
        onClicked: app.toggleSync()
    }
    ChipBtn { text: "多窗口"; visible: group.hands; onClicked: app.openSelectedCasts() }

    Repeater {
        model: [["主页", "home"], ["多任务", "two_home"], ["安装", ""], ["重启", "reboot"], ["重连", "reconnect"],
                ["一键机况", "ensure_machine"], ["机况恢复", "ensure_prefs"], ["装依赖", "install_ini_debs"],
                ["按键装/升", "ensure_anjian"]]
        ChipBtn {
            required property var modelData
            text: modelData[0]
            visible: group.hands
            onClicked: modelData[1] === "" ? app.promptInstallSelected() : app.runCtrlSelected(modelData[1])
        }
    }

    ChipBtn {
        text: "初始化"; danger: true; visible: group.hands; enabled: group.picked > 0
        onClicked: group.page.initConfirmOpen = true
    }
    ChipBtn { text: "网络"; visible: !group.personal && group.hands; onClicked: app.queryNetworkSelected() }
    ChipBtn {
        text: "新机"; visible: !group.personal && group.hands; enabled: group.picked > 0
        onClicked: app.setOpsStateSelected(10)
    }
    ChipBtn {
        text: "回收"; visible: !group.personal && group.hands; enabled: group.picked > 0
        onClicked: app.setOpsStateSelected(20)
    }
    ChipBtn {
        text: "上架可售"; on: true; visible: group.idleScope; enabled: group.idlePicked
        onClicked: group.page.sellConfirmOpen = true
    }
    ChipBtn { text: "移动分组"; visible: group.idleScope; enabled: group.idlePicked; onClicked: group.page.promptMove() }
    ChipBtn {
        text: "标维修"; visible: group.idleScope; enabled: group.idlePicked
        onClicked: app.setOpsStateSelected(30)
    }
}
