import QtQuick
import "WallGeometry.js" as Geo

// The work surface of the devices page: the fleet as a wall of live screens or as a table, the
// selection, and every batch, management and staff command as chips. It keeps no data of its own:
// everything is read from and sent to app, app.devices and app.devices.wall.
Item {
    id: root
    objectName: "deviceWall"

    property string viewMode: "wall"
    property string thumbSize: "md"
    property string thumbPose: "portrait"
    readonly property bool staffTools: app.role !== "user"
    property string staffScope: "leased"
    property string focusHolder: ""
    property int focusStaffFolder: -1
    property int focusOpsGroup: -1
    property bool viewingInbox: false
    readonly property bool allowHands: !viewingInbox
    property int focusFolderId: -1
    property string authLens: ""
    property bool switchOpen: false
    property bool switchRandom: true
    property string switchCid: ""
    property bool initConfirmOpen: false
    property bool sellConfirmOpen: false
    // The staff filter last laid on the wall. The wall model keeps its filter through reloads and
    // re-sorts, so after one the filter is laid on again only when the page's choice differs from it.
    property string appliedStaffFilter: ""

    readonly property bool viewingAll: staffTools || (focusFolderId < 0 && authLens === "")
    readonly property bool sortByRemain: app.devices.sortKey === "remain" || app.devices.sortKey === "remainDesc"
    readonly property bool sortDesc: app.devices.sortKey === "nameDesc" || app.devices.sortKey === "remainDesc"

    readonly property int wallRailW: thumbPose === "landscape" ? Geo.sideW : 0
    readonly property int wallCellW: Geo.cellWidth(thumbSize, thumbPose)
    readonly property int wallScreenH: Geo.screenHeight(wallCellW, thumbPose)
    readonly property int wallCellH: Geo.cellHeight(wallCellW, thumbPose)
    readonly property color deviceGreen: Theme.isDark ? "#34C759" : "#107C41"
    readonly property int deviceTreeIndent: 52
    readonly property int railW: 252
    // What lies behind the wall; the cards round their corners off against it.
    property color backdropColor: Theme.pageBg

    function toggleAll() {
        if (staffTools)
            app.devices.selectWall(!app.devices.wallAllSelected());
        else
            app.devices.selectOnWallDevices(!app.devices.onWallAllSelected());
    }

    function invertAll() {
        if (staffTools)
            app.devices.invertWall();
        else
            app.devices.invertOnWallDevices();
    }

    function applyPersonalWall() {
        if (staffTools)
            return;
        app.devices.wall.setOnWallOnly(true);
        appliedStaffFilter = "";
    }

    function applyStaff() {
        updateInbox();
        if (!staffTools)
            return;
        if (staffScope === "idle")
            app.devices.wall.setIdle(focusOpsGroup);
        else
            app.devices.wall.setLeased(focusHolder, focusStaffFolder);
        appliedStaffFilter = staffFilterKey();
    }

    function updateInbox() {
        const box = inboxId();
        viewingInbox = staffTools && staffScope === "idle" && focusOpsGroup > 0 && focusOpsGroup === box;
    }

    function staffFilterKey() {
        return staffScope === "idle" ? "idle:" + focusOpsGroup : "leased:" + focusHolder + ":" + focusStaffFolder;
    }
    function reapplyStaff() {
        if (staffFilterKey() === appliedStaffFilter)
            updateInbox();
        else
            applyStaff();
    }

    function showAll() {
        authLens = "";
        focusFolderId = -1;
        if (staffTools)
            applyStaff();
        else
            applyPersonalWall();
    }

    function chooseScope(scope) {
        staffScope = scope;
        app.clearSelection();
        if (scope === "idle" && !(focusOpsGroup > 0))
            focusOpsGroup = inboxId();
        applyStaff();
    }

    function inboxId() {
        const groups = app.opsGroups;
        for (let i = 0; i < groups.length; ++i) {
            if (groups[i].kind === 0)
                return groups[i].id;
        }
        return 0;
    }

    // "全部在租" with every leased device, then one row per customer in the order the model shows them.
    function holderRows() {
        const holders = app.devices.leasedHolders();
        let total = 0;
        for (const holder of holders)
            total += holder.count;
        return [{ "name": "全部在租", "count": total }].concat(holders);
    }

    // One row per folder of that customer's leased devices, labelled by its first device.
    function folderRows(holder) {
        return app.devices.holderFolders(holder);
    }

    function selectedAllIdle() {
        return app.devices.selectedAllIdle();
    }

    function isIdleId(sbid) {
        const devices = app.devices;
        for (let i = 0; i < devices.count; ++i) {
            if (devices.idAt(i) === sbid)
                return devices.leaseIdleAt(i);
        }
        return false;
    }

    // The overlays below (device menu `ctx`, prompt `prompt`) belong to the page's menu and prompts.
    function openCtxFor(sbid, item, x, y) {
        const p = item.mapToItem(root, x, y);
        ctx.sbid = sbid;
        ctx.openAt(p.x, p.y);
    }

    function openRemark(sbid, initial) {
        prompt.kind = "remark";
        prompt.targetSbid = sbid;
        prompt.openText("修改设备名", "列表显示名，可随时改", "给这台起个名", initial);
    }

    function openAuthFor(ids) {
        prompt.kind = "auth";
        prompt.targetSbid = ids;
        prompt.openAuth("授权给他人", "对方须已注册。不可超过本机到期日。");
    }

    function openMoveFor(ids) {
        prompt.kind = "move";
        prompt.targetSbid = ids;
        prompt.openMove("移机转让", "永久把承租权转给对方，操作后无法自行撤回。");
    }

    function openGroupCreate() {
        prompt.kind = "groupCreate";
        prompt.targetSbid = "";
        prompt.openText("新建分组", "1–30 字，上限 50 个", "文件夹名", "");
    }

    // Renames the folder `focusFolderId` names.
    function openGroupRename() {
        prompt.kind = "groupRename";
        prompt.targetSbid = "";
        prompt.openText("改名", "新名称", "文件夹名", "");
    }

    function openOpsGroupPrompt() {
        prompt.kind = "opsGroup";
        prompt.targetSbid = "";
        prompt.openText("新建工作组", "这一批在核对什么", "组名", "");
    }

    // The personal "移动分组": the folder list opens once the refreshed folders have arrived.
    function openGroupFor(sbid) {
        prompt.kind = "group";
        prompt.targetSbid = sbid;
        prompt.pendingGroup = true;
        app.refreshDeviceGroups();
    }

    // Moves the selected idle devices to a work group, or asks for a first one when there is none.
    function promptMove() {
        const box = inboxId();
        const options = [];
        for (const g of app.opsGroups) {
            if (g.id === focusOpsGroup || (viewingInbox && g.kind === 0))
                continue;
            options.push({ "id": g.id, "label": g.kind === 0 ? "退回收件箱" : g.name });
        }
        if (options.length === 0) {
            openOpsGroupPrompt();
            app.showToast("先新建一个工作组，建完再点移动分组");
            return;
        }
        prompt.kind = "opsMove";
        prompt.targetSbid = "";
        prompt.openList("移到", "选择工作组", options, 0);
    }

    function openStaffSwitch() {
        switchRandom = true;
        switchCid = "";
        switchOpen = true;
    }

    onStaffToolsChanged: {
        if (staffTools) {
            applyStaff();
        } else {
            showAll();
            applyPersonalWall();
        }
    }
    Component.onCompleted: staffTools ? applyStaff() : applyPersonalWall()

    // A reload rebuilds the rows; the staff filter is laid on again where needed so that the choice
    // survives it.
    Connections {
        target: app.devices
        function onCountChanged() { if (root.staffTools) root.reapplyStaff() }
    }
    Connections {
        target: app
        function onOpsGroupsChanged() { if (root.staffTools) root.reapplyStaff() }
        function onDeviceGroupsChanged() {
            if (!prompt.pendingGroup)
                return;
            prompt.pendingGroup = false;
            const options = app.deviceGroups.map((g) => ({ "id": g.id, "label": g.label }));
            prompt.openList("移动分组", "选择目标文件夹", options, 0);
        }
        function onPkgPickRequested() { pkgPick.openShelf(app.pkgShelf) }
        function onAppPickRequested(purpose, sbid) { appPick.openAppPick(purpose, sbid) }
    }

    Flow {
        id: toolbar
        objectName: "wallToolbar"
        width: parent.width
        spacing: 10
        WallGroupBox { page: root }
        WallViewBox { page: root }
    }

    Item {
        id: body
        anchors.top: toolbar.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        StaffRail {
            id: staffRail
            page: root
            visible: root.viewMode === "wall" && root.staffTools
            height: parent.height
        }

        // Made only for personal accounts: its folder lists would cost staff memory and collection time.
        Loader {
            id: personalRail
            objectName: "personalRailLoader"
            active: !root.staffTools
            visible: active && root.viewMode === "wall"
            height: parent.height
            sourceComponent: PersonalRail { page: root }
        }

        WallHost {
            page: root
            visible: root.viewMode === "wall"
            anchors.left: staffRail.visible ? staffRail.right : personalRail.visible ? personalRail.right : parent.left
            anchors.leftMargin: staffRail.visible || personalRail.visible ? 12 : 0
            anchors.right: parent.right
            height: parent.height
        }

        DeviceTable {
            page: root
            visible: root.viewMode === "table"
            anchors.fill: parent
        }
    }

    WallDeviceMenu {
        id: ctx
        page: root
    }

    WallPrompt {
        id: prompt
        page: root
    }

    // N is what the command will reach: the ticked devices and, with window sync on, the open viewers.
    WallConfirm {
        objectName: "initConfirm"
        // Read again, while shown, whenever the selection, the open viewers or window sync change.
        readonly property int targets: {
            if (!root.initConfirmOpen)
                return 0;
            app.devices.selectedCount;
            app.openCastCount;
            app.syncOn;
            return app.ctrlTargetCount();
        }
        shown: root.initConfirmOpen
        titleText: "初始化"
        bodyText: root.staffTools ? "对已选 " + targets + " 台执行初始化？只打空闲测试机。"
                                  : "对已选 " + targets + " 台云机执行初始化？此操作会重置机内环境，请确认后继续。"
        okText: "确认初始化"
        onDismissed: root.initConfirmOpen = false
        onConfirmed: app.runCtrlSelected("init")
    }

    WallConfirm {
        objectName: "sellConfirm"
        shown: root.sellConfirmOpen
        titleText: "上架可售"
        bodyText: "已选 " + app.devices.selectedCount + " 台将上架可售，进各自机型的默认库存池对外出售。请先确认检查已做完（数据已清、该装的已装）。"
        cancelText: "再想想"
        okText: "确认上架"
        onDismissed: root.sellConfirmOpen = false
        onConfirmed: app.setOpsStateSelected(40)
    }

    StaffSwitchDialog { page: root }

    // The shell's pickers, on the window's overlay: the shell keeps this page loaded while another
    // shows, so they open from every page and for the viewers.
    PkgPickDialog { id: pkgPick }
    AppPickDialog { id: appPick }
}
