import QtQuick
import QtQuick.Controls

// The personal folder rail of the wall page: which devices are on the wall (every device, each folder,
// the two sharing groups), the sort controls of the device model and the folder menu. Only the rows
// on screen exist: the all-devices section is a list view over the model.
Rectangle {
    id: personalRail
    objectName: "personalRail"

    required property var page

    property var expanded: ({ "all": true })
    readonly property var folderRailModel: {
        app.devices.count;
        return personalFolders(app.deviceGroups, app.devices.folderGroups);
    }
    readonly property var grantedRows: app.devices.count >= 0 ? app.devices.devicesGranted() : []
    readonly property var receivedRows: app.devices.count >= 0 ? app.devices.devicesReceived() : []
    readonly property int onWall: app.devices.onWallCount
    readonly property bool allOn: app.devices.count > 0 && onWall === app.devices.count
    readonly property color green: page.deviceGreen

    function setOpen(key, on) {
        const next = Object.assign({}, expanded);
        next[key] = on;
        expanded = next;
    }

    // The backend's folders in its order, then folders known only from device rows.
    function personalFolders(api, dev) {
        const devById = {};
        for (const f of dev)
            devById[f.id] = f;
        const rows = [];
        const seen = {};
        for (const g of api) {
            const id = g.id !== undefined ? Number(g.id) : 0;
            const known = devById[id];
            const name = g.label ? g.label : known && known.name ? known.name : id === 0 ? "常用（未分组）" : "未命名";
            rows.push({ "id": id, "name": name, "count": known ? known.count : 0, "ids": known ? known.ids : [] });
            seen[id] = true;
        }
        for (const f of dev) {
            if (seen[f.id])
                continue;
            if (f.id === 0 && f.count === 0)
                continue;
            rows.push({ "id": f.id, "name": f.name ? f.name : "未命名", "count": f.count, "ids": f.ids });
        }
        if (rows.length === 0)
            rows.push({ "id": 0, "name": "常用（未分组）", "count": 0, "ids": [] });
        return rows;
    }

    function sortDimension() { return page.sortByRemain ? "remain" : "name"; }

    function keyFor(dimension, descending) {
        return dimension === "remain" ? (descending ? "remainDesc" : "remain") : (descending ? "nameDesc" : "name");
    }

    function chooseDimension(dimension) {
        app.devices.setSortKey(keyFor(dimension, page.sortDesc));
        sortDimMenu.close();
    }

    function openFolderMenu(folder, item, x, y) {
        const p = item.mapToItem(page, x, y);
        railMenu.folder = folder;
        railMenu.model = folder > 0 ? [
            { id: "create", text: "新建分组", icon: "folder" },
            { id: "rename", text: "改名", icon: "copy" },
            { id: "delete", text: "删除", icon: "trash" }
        ] : [{ id: "create", text: "新建分组", icon: "folder" }];
        railMenu.x = Math.max(4, Math.min(p.x, page.width - 210));
        railMenu.y = Math.max(4, Math.min(p.y, page.height - 160));
        railMenu.open();
    }

    function folderAction(id, folder) {
        switch (id) {
        case "create":
            page.openGroupCreate();
            break;
        case "rename":
            page.focusFolderId = folder;
            page.openGroupRename();
            break;
        case "delete":
            app.deleteDeviceGroup(folder);
            if (page.focusFolderId === folder)
                page.showAll();
            break;
        }
    }

    width: page.railW
    radius: 14
    color: Theme.cardBg
    border.width: Theme.isDark ? 0 : 1
    border.color: Theme.border

    component TopChip: Rectangle {
        id: chip
        property alias text: chipText.text
        property bool tinted: false
        signal clicked()
        height: 26
        width: chipText.implicitWidth + 16
        radius: 8
        color: tinted ? Qt.rgba(personalRail.green.r, personalRail.green.g, personalRail.green.b, Theme.isDark ? 0.18 : 0.10)
                      : Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
        Text {
            id: chipText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            color: chip.tinted ? personalRail.green : Theme.textSecondary
            font.pixelSize: 12
            font.bold: chip.tinted
        }
        TapHandler { onTapped: chip.clicked() }
    }

    Row {
        id: topRow
        x: 8
        y: 8
        height: 26
        spacing: 4
        TopChip {
            objectName: "railAllChip"
            text: personalRail.allOn ? "取消全选" : "全选"
            tinted: personalRail.allOn
            onClicked: {
                app.devices.selectAllOnWall(!personalRail.allOn);
                personalRail.setOpen("all", true);
            }
        }
        TopChip { text: "反选"; onClicked: app.devices.invertOnWall() }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 4
            text: "排序"
            color: Theme.textSecondary
            font.pixelSize: 11
        }
        TopChip {
            id: dimButton
            objectName: "sortDimButton"
            text: (personalRail.page.sortByRemain ? "到期" : "名称") + " ▾"
            onClicked: sortDimMenu.visible ? sortDimMenu.close() : sortDimMenu.open()
        }
        TopChip {
            objectName: "sortDirButton"
            text: personalRail.page.sortDesc ? "↓" : "↑"
            tinted: personalRail.page.sortDesc
            onClicked: app.devices.setSortKey(personalRail.keyFor(personalRail.sortDimension(), !personalRail.page.sortDesc))
        }
    }

    Popup {
        id: sortDimMenu
        objectName: "sortDimMenu"
        // A press on its own button is not outside its parent: that button's click closes it.
        parent: dimButton
        y: dimButton.height + 4
        width: 112
        padding: 4
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 8
            color: Theme.isDark ? "#1E2530" : Theme.cardBg
            border.width: 1
            border.color: Theme.border
        }
        contentItem: Column {
            Repeater {
                model: [["名称", "name"], ["到期", "remain"]]
                Rectangle {
                    required property var modelData
                    readonly property bool current: personalRail.sortDimension() === modelData[1]
                    width: 104
                    height: 30
                    radius: 6
                    color: current ? Qt.rgba(personalRail.green.r, personalRail.green.g, personalRail.green.b, 0.12) : "transparent"
                    Text {
                        textFormat: Text.PlainText
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData[0]
                        color: parent.current ? personalRail.green : Theme.textPrimary
                        font.bold: parent.current
                        font.pixelSize: 12
                    }
                    TapHandler { onTapped: personalRail.chooseDimension(parent.modelData[1]) }
                }
            }
        }
    }

    ListView {
        id: tree
        objectName: "railTree"
        x: 4
        y: 34
        width: parent.width - 8
        height: parent.height - 34
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        spacing: 2
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        model: personalRail.expanded["all"] === true ? app.devices : null

        header: RailSection {
            rail: personalRail
            width: tree.width
            key: "all"
            kind: "all"
            title: "全部设备"
            count: app.devices.count
            wallState: personalRail.allOn ? 2 : personalRail.onWall > 0 ? 1 : 0
            onToggleWall: app.devices.toggleGroupOnWall(app.devices.devicesInFolder(-1).map((r) => r.deviceId))
        }

        delegate: DeviceTreeRow {
            page: personalRail.page
            width: tree.width
            deviceId: model.deviceId
            name: model.name
            room: model.room
            status: model.status
            probeSeverity: model.probeSeverity || ""
        }

        footer: Column {
            width: tree.width
            spacing: 2
            Repeater {
                model: personalRail.folderRailModel
                RailSection {
                    required property var modelData
                    rail: personalRail
                    key: "f" + modelData.id
                    kind: "folder"
                    folderId: modelData.id
                    title: modelData.name
                    count: modelData.count
                    ids: modelData.ids
                    rows: open ? app.devices.devicesInFolder(modelData.id) : []
                    wallState: personalRail.onWall >= 0 ? app.devices.folderWallState(modelData.id) : 0
                    onToggleWall: app.devices.toggleGroupOnWall(ids)
                }
            }
            Text {
                textFormat: Text.PlainText
                leftPadding: 6
                topPadding: 6
                text: "授权"
                color: Theme.textSecondary
                font.pixelSize: 11
                font.bold: true
            }
            Repeater {
                model: [["granted", "我授权的", "还没有授权给别人"], ["received", "授权给我", "还没有别人授权给你"]]
                RailSection {
                    required property var modelData
                    rail: personalRail
                    key: "a" + modelData[0]
                    kind: modelData[0]
                    title: modelData[1]
                    emptyText: modelData[2]
                    rows: modelData[0] === "granted" ? personalRail.grantedRows : personalRail.receivedRows
                    count: rows.length
                    ids: rows.map((r) => r.deviceId)
                    wallState: personalRail.onWall >= 0 ? app.devices.sharingWallState(modelData[0]) : 0
                    onToggleWall: app.devices.toggleGroupOnWall(ids)
                }
            }
        }
    }

    DarkContextMenu {
        id: railMenu
        objectName: "railMenu"
        parent: personalRail.page
        z: 10001
        property int folder: -1
        onActivated: (id) => personalRail.folderAction(id, folder)
    }
}
