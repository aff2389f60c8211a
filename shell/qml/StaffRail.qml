import QtQuick
import QtQuick.Controls

// The staff rail of the wall: the lease scope, then the leased customers and their folders, or the
// work groups of the idle pool. The lists are worked out again whenever the device list or the work
// groups change.
Item {
    id: rail
    objectName: "staffRail"

    required property var page

    readonly property bool leased: page.staffScope === "leased"
    readonly property var holders: app.devices.count >= 0 && leased ? page.holderRows() : []
    readonly property var folders: app.devices.count >= 0 && leased && page.focusHolder !== ""
                                   ? page.folderRows(page.focusHolder) : []
    readonly property var groups: app.opsGroups

    width: 168

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { width: 6; policy: ScrollBar.AsNeeded }

        Column {
            id: column
            width: rail.width
            spacing: 6

            Row {
                spacing: 6
                ChipBtn {
                    width: 81
                    text: "在租"
                    on: rail.leased
                    onClicked: rail.page.chooseScope("leased")
                }
                ChipBtn {
                    width: 81
                    text: "空闲"
                    on: !rail.leased
                    onClicked: rail.page.chooseScope("idle")
                }
            }

            Repeater {
                model: rail.holders
                RailCountRow {
                    required property var modelData
                    required property int index
                    label: modelData.name
                    count: modelData.count
                    current: rail.page.focusStaffFolder < 0
                             && (index === 0 ? rail.page.focusHolder === "" : rail.page.focusHolder === modelData.name)
                    onClicked: {
                        rail.page.focusHolder = index === 0 ? "" : modelData.name;
                        rail.page.focusStaffFolder = -1;
                        rail.page.applyStaff();
                    }
                }
            }

            Repeater {
                model: rail.folders
                RailCountRow {
                    required property var modelData
                    height: 32
                    inset: 18
                    textSize: 12
                    label: modelData.label
                    count: modelData.count
                    current: rail.page.focusStaffFolder === modelData.id
                    onClicked: {
                        rail.page.focusStaffFolder = modelData.id;
                        rail.page.applyStaff();
                    }
                }
            }

            Repeater {
                model: rail.leased ? [] : rail.groups
                RailCountRow {
                    required property var modelData
                    label: modelData.name
                    count: modelData.count
                    current: rail.page.focusOpsGroup === modelData.id
                    onClicked: {
                        rail.page.focusOpsGroup = modelData.id;
                        rail.page.applyStaff();
                    }
                }
            }

            ChipBtn {
                visible: !rail.leased
                width: rail.width
                text: "新建工作组"
                onClicked: rail.page.openOpsGroupPrompt()
            }
        }
    }
}
