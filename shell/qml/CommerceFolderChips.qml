import QtQuick

// The folder filter of the commerce page's device pickers: "全部" and every folder of the fleet.
Flow {
    id: chips

    required property var page

    spacing: 6

    ChipBtn {
        objectName: "folderAll"
        text: "全部"
        on: chips.page.redeemFolderId < 0
        onClicked: chips.page.redeemFolderId = -1
    }
    Repeater {
        // Read while a picker shows: the groups are made afresh at every reload and re-sort.
        model: chips.page.pickerShown ? app.devices.folderGroups : []
        ChipBtn {
            required property var modelData
            objectName: "folder_" + modelData.id
            text: modelData.name
            on: chips.page.redeemFolderId === modelData.id
            onClicked: chips.page.redeemFolderId = modelData.id
        }
    }
}
