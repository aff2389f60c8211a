import QtQuick
import QtQuick.Controls
import QtQml.Models
import "LeaseText.js" as Lease

// The workbench (page "home"): fleet statistics, the expiry warning, quick links and the first four
// matching devices as cards that open a viewer. The page stays alive while hidden, so its caches
// follow only the rows and roles a change names.
Item {
    id: page
    objectName: "homePage"

    property string filterText: ""
    property int warnDays: 7
    property int cardW: 156
    property int cardH: 248
    // The fleet shown: app.devices in the shell.
    property QtObject devices: app.devices

    // Per row, what it adds to the counts: 1 offline, 2 expiring, 4 cast open. One small array
    // rather than texts per row, so a large fleet adds little for the script collector to walk.
    property var rowFlags: new Uint8Array(0)
    // A re-sort keeps the counts but not the rows' places: the array is made again only when a
    // change of a counted value needs it.
    property bool rowFlagsStale: false
    // Rows that match the filter, in model order; null while the filter is empty (every row matches).
    property var matchRows: []
    // Resets of the model since the page last caught up, and how many of them were re-sorts.
    property int resets: 0
    property int sortResets: 0

    readonly property int totalCount: devices ? devices.count : 0
    property int onlineCnt: 0
    readonly property int offlineCnt: Math.max(0, totalCount - onlineCnt)
    property int expiringCnt: 0
    property int castingCnt: 0
    property int visibleCount: 0

    readonly property bool expiring: expiringCnt > 0
    readonly property var countedRoles: [statusRole, probeRole, castOpenRole]
    readonly property var nameRoles: [idRole, nameRole]
    readonly property int statusRole: 260
    readonly property int castOpenRole: 263
    readonly property int probeRole: 265
    readonly property int idRole: 257
    readonly property int nameRole: 258

    function match(name, id) {
        const f = filterText.trim().toLowerCase();
        return f === "" || String(name || "").toLowerCase().indexOf(f) >= 0
               || String(id || "").toLowerCase().indexOf(f) >= 0;
    }

    function daysLeft(status) {
        const days = Lease.daysLeft(status);
        return days === null ? 9999 : days;
    }

    function probeOffline(severity) {
        const s = String(severity || "").trim();
        return s === "掉线" || s === "严重" || s === "重大";
    }

    function homeSlot(name, id, index) {
        if (!match(name, id))
            return -1;
        if (matchRows === null)
            return index;
        let lo = 0;
        let hi = matchRows.length;
        while (lo < hi) {
            const mid = (lo + hi) >> 1;
            if (matchRows[mid] < index)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value);
    }

    function flagsOf(row) {
        const at = devices.index(row, 0);
        let flags = 0;
        if (probeOffline(textOf(devices.data(at, probeRole))))
            flags |= 1;
        const days = daysLeft(textOf(devices.data(at, statusRole)));
        if (days >= 0 && days <= warnDays)
            flags |= 2;
        if (devices.data(at, castOpenRole) === true)
            flags |= 4;
        return flags;
    }

    function tally(counts, flags, sign) {
        if (!(flags & 1))
            counts.online += sign;
        if (flags & 2)
            counts.expiring += sign;
        if (flags & 4)
            counts.casting += sign;
    }

    function rebuildStatusMap() {
        const n = devices ? devices.count : 0;
        const flags = new Uint8Array(n);
        const counts = { online: 0, expiring: 0, casting: 0 };
        for (let i = 0; i < n; ++i) {
            flags[i] = flagsOf(i);
            tally(counts, flags[i], 1);
        }
        rowFlags = flags;
        rowFlagsStale = false;
        onlineCnt = counts.online;
        expiringCnt = counts.expiring;
        castingCnt = counts.casting;
    }

    // Only the named rows are read again, and the counts move only when a counted value changed.
    function updateRows(first, last) {
        if (rowFlagsStale) {
            rebuildStatusMap();
            return;
        }
        const counts = { online: onlineCnt, expiring: expiringCnt, casting: castingCnt };
        let changed = false;
        for (let row = Math.max(0, first); row <= last && row < rowFlags.length; ++row) {
            const before = rowFlags[row];
            const after = flagsOf(row);
            if (after === before)
                continue;
            tally(counts, before, -1);
            tally(counts, after, 1);
            rowFlags[row] = after;
            changed = true;
        }
        if (!changed)
            return;
        onlineCnt = counts.online;
        expiringCnt = counts.expiring;
        castingCnt = counts.casting;
    }

    // The grid's cards are the first four matches, in the grid's first places.
    function rebuildMatches() {
        const n = devices ? devices.count : 0;
        let rows = null;
        if (filterText.trim() !== "") {
            rows = [];
            for (let i = 0; i < n; ++i) {
                if (match(devices.nameAt(i), devices.idAt(i)))
                    rows.push(i);
            }
        }
        matchRows = rows;
        visibleCount = rows === null ? n : rows.length;
        if (shown.count > 0)
            shown.remove(0, shown.count);
        for (let k = 0; k < visibleCount && k < 4; ++k)
            cards.items.addGroups(rows === null ? k : rows[k], 1, ["shown"]);
    }

    // After the resets of one turn: a re-sort leaves every count as it was; anything else (a load,
    // the logout's clear) is counted afresh.
    function catchUpResets() {
        if (resets === 0)
            return;
        if (resets > sortResets)
            rebuildStatusMap();
        else
            rowFlagsStale = true;
        resets = 0;
        sortResets = 0;
        rebuildMatches();
    }

    function rolesName(roles, wanted) {
        if (roles.length === 0)
            return true;
        for (let i = 0; i < roles.length; ++i) {
            if (wanted.indexOf(roles[i]) >= 0)
                return true;
        }
        return false;
    }

    function openMenuAt(sbid, item, x, y) {
        const p = item.mapToItem(page, x, y);
        ctx.sbid = sbid;
        ctx.x = Math.max(4, Math.min(p.x, page.width - 210));
        ctx.y = Math.max(4, Math.min(p.y, page.height - 180));
        ctx.open();
    }

    Component.onCompleted: {
        rebuildStatusMap();
        rebuildMatches();
    }
    onFilterTextChanged: Qt.callLater(rebuildMatches)
    onDevicesChanged: {
        rebuildStatusMap();
        Qt.callLater(rebuildMatches);
    }
    onWarnDaysChanged: rebuildStatusMap()

    Connections {
        target: page.devices
        function onModelReset() {
            ++page.resets;
            Qt.callLater(page.catchUpResets);
        }
        // The model re-sorts its rows in a reset and then says so; with no rows it resets nothing.
        function onSortChanged() {
            if (page.resets > page.sortResets && page.totalCount > 0)
                ++page.sortResets;
        }
        function onDataChanged(topLeft, bottomRight, roles) {
            if (page.rolesName(roles, page.countedRoles)) {
                if (page.resets > 0)
                    ++page.resets;  // a counted value changed after a reset of this turn: all afresh
                else
                    page.updateRows(topLeft.row, bottomRight.row);
            }
            if (page.rolesName(roles, page.nameRoles))
                Qt.callLater(page.rebuildMatches);
        }
    }

    DelegateModel {
        id: cards
        model: page.devices
        groups: [DelegateModelGroup { id: shown; name: "shown" }]
        filterOnGroup: "shown"
        delegate: HomeDeviceCard {
            home: page
            width: page.cardW
            height: page.cardH
        }
    }

    component CardTitle: Text {
        textFormat: Text.PlainText
        color: Theme.textPrimary
        font.pixelSize: Theme.fontSection
        font.bold: true
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.fontCaption
    }

    component Link: Text {
        id: link
        textFormat: Text.PlainText
        signal clicked()
        color: linkHover.hovered ? Theme.primaryDeep : Theme.primary
        font.pixelSize: Theme.fontCaption
        HoverHandler { id: linkHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: link.clicked() }
    }

    // A big number with its caption; gold unless a tone is given.
    component Stat: Column {
        property string caption: ""
        property int value: 0
        property color tone: "transparent"
        readonly property bool gold: tone.a === 0
        spacing: 2
        width: 64
        GoldNumber {
            visible: parent.gold
            text: String(parent.value)
            pixelSize: 26
        }
        Text {
            textFormat: Text.PlainText
            visible: !parent.gold
            text: String(parent.value)
            color: parent.tone
            font.pixelSize: 26
            font.bold: true
        }
        Caption { text: parent.caption }
    }

    component Rule: Rectangle {
        width: 1
        height: 44
        color: Theme.border
        opacity: 0.6
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            width: scroller.width
            spacing: Theme.pageGap

            Row {
                spacing: 12
                Text {
                    id: pageTitle
                    textFormat: Text.PlainText
                    text: "工作台"
                    color: Theme.textPrimary
                    font.pixelSize: 24
                    font.bold: true
                }
                Caption {
                    anchors.baseline: pageTitle.baseline
                    text: "总览 · 办理 · 出画"
                }
            }

            Row {
                id: summary
                width: parent.width
                spacing: Theme.pageGap
                readonly property real cardWidth: (width - 2 * spacing) / 3

                ElevatedCard {
                    objectName: "statsCard"
                    width: summary.cardWidth
                    height: 108
                    Column {
                        x: Theme.cardPad
                        y: 12
                        spacing: 6
                        CardTitle { text: "设备统计" }
                        Row {
                            spacing: 14
                            Stat { objectName: "statTotal"; caption: "总数"; value: page.totalCount }
                            Rule {}
                            Stat { objectName: "statOnline"; caption: "在线"; value: page.onlineCnt; tone: Theme.success }
                            Rule {}
                            Stat {
                                objectName: "statOffline"
                                caption: "离线"
                                value: page.offlineCnt
                                tone: page.offlineCnt > 0 ? Theme.danger : "transparent"
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "castingLine"
                        visible: page.castingCnt > 0
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.cardPad
                        y: 14
                        text: "当前出画 " + page.castingCnt + " 路"
                        color: Theme.primary
                        font.pixelSize: Theme.fontCaption
                        font.bold: true
                    }
                }

                ElevatedCard {
                    objectName: "expiryCard"
                    width: summary.cardWidth
                    height: 108
                    Column {
                        x: Theme.cardPad
                        y: 12
                        width: parent.width - 2 * Theme.cardPad - renewButton.width - 8
                        spacing: 6
                        CardTitle { text: "到期预警" }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "expiryText"
                            width: parent.width
                            elide: Text.ElideRight
                            text: page.expiring ? page.expiringCnt + " 台设备即将到期"
                                                : page.totalCount > 0 ? "所有设备状态良好" : "暂无设备"
                            color: page.expiring ? Theme.primary : Theme.textPrimary
                            font.pixelSize: Theme.fontBody
                            font.bold: page.expiring
                        }
                        Caption {
                            visible: page.expiring
                            text: "剩余 ≤ " + page.warnDays + " 天"
                        }
                    }
                    Rectangle {
                        id: renewButton
                        objectName: "renewButton"
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.cardPad
                        anchors.verticalCenter: parent.verticalCenter
                        width: renewText.implicitWidth + 28
                        height: Theme.hControl
                        radius: Theme.radiusControl
                        color: page.expiring ? Theme.primary
                                             : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10)
                        Text {
                            id: renewText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: "去续费"
                            color: page.expiring ? Theme.onPrimary : Theme.textSecondary
                            font.pixelSize: Theme.fontCaption
                            font.bold: true
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: app.navigate("renew") }
                    }
                }

                ElevatedCard {
                    objectName: "newsCard"
                    width: summary.cardWidth
                    height: 108
                    Column {
                        x: Theme.cardPad
                        y: 12
                        width: parent.width - 2 * Theme.cardPad
                        spacing: 4
                        CardTitle { text: "最新动态" }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "tipText"
                            width: parent.width
                            height: 36
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            text: page.expiring ? "有 " + page.expiringCnt + " 台将在 " + page.warnDays + " 天内到期，建议提前续费"
                                                : "欢迎使用Vantorin · 购买 / 激活码 / 续费均可在左侧办理"
                            color: Theme.textSecondary
                            font.pixelSize: Theme.fontCaption
                        }
                        Link {
                            text: "查看办理 →"
                            onClicked: app.navigate(page.expiring ? "renew" : "buy")
                        }
                    }
                }
            }

            CardTitle { text: "快捷办理" }

            Row {
                id: quick
                width: parent.width
                spacing: Theme.pageGap
                Repeater {
                    model: [
                        { id: "buy", title: "购买云机", hint: "选套餐下单", icon: "cart" },
                        { id: "redeem", title: "激活码开卡", hint: "兑换到名下", icon: "keygold" },
                        { id: "devices", title: "批量群控", hint: "多选同步操作", icon: "layers" },
                        { id: "support", title: "联系客服", hint: "租户值班支持", icon: "bubbles" }
                    ]
                    ElevatedCard {
                        id: action
                        required property var modelData
                        objectName: "quick_" + modelData.id
                        width: (quick.width - 3 * quick.spacing) / 4
                        height: 72
                        interactive: true
                        LineIcon {
                            id: actionIcon
                            x: Theme.cardPad
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            name: action.modelData.icon
                            stroke: Theme.primary
                        }
                        Column {
                            anchors.left: actionIcon.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                elide: Text.ElideRight
                                text: action.modelData.title
                                color: Theme.textPrimary
                                font.pixelSize: Theme.fontBody
                                font.bold: true
                            }
                            Caption {
                                width: parent.width
                                elide: Text.ElideRight
                                text: action.modelData.hint
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler {
                            onTapped: {
                                if (action.modelData.id === "support")
                                    app.openCsDesk();
                                else
                                    app.navigate(action.modelData.id);
                            }
                        }
                    }
                }
            }

            ElevatedCard {
                id: mine
                objectName: "myDevicesCard"
                readonly property bool buyTip: page.totalCount >= 1 && page.totalCount <= 3
                readonly property int columns: Math.max(1, Math.floor(grid.width / page.cardW))
                readonly property int rows: Math.ceil(Math.max(1, page.visibleCount) / columns)
                readonly property real gridHeight: page.totalCount === 0 ? 220
                                                   : Math.min(560, rows * page.cardH + 8)
                width: parent.width
                height: Math.max(320, 48 + gridHeight + (buyTip ? 36 : 0) + 2 * Theme.cardPad)

                Item {
                    id: mineHead
                    x: Theme.cardPad
                    y: Theme.cardPad
                    width: parent.width - 2 * Theme.cardPad
                    height: 36
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        CardTitle { text: "我的设备" }
                        Caption {
                            objectName: "myDevicesCaption"
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.visibleCount + " 台 · 点卡出画"
                        }
                    }
                    Link {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "全部设备 →"
                        onClicked: app.navigate("devices")
                    }
                }

                GridView {
                    id: grid
                    objectName: "homeGrid"
                    x: Theme.cardPad
                    anchors.top: mineHead.bottom
                    anchors.topMargin: 12
                    width: parent.width - 2 * Theme.cardPad
                    height: mine.gridHeight
                    cellWidth: page.cardW
                    cellHeight: page.cardH
                    clip: true
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    model: cards

                    EmptyZandrel {
                        objectName: "homeEmpty"
                        anchors.centerIn: parent
                        visible: page.totalCount === 0
                        message: "暂无设备"
                        hint: "去购买云机"
                        showAction: true
                    }
                }

                Caption {
                    objectName: "buyTip"
                    visible: mine.buyTip
                    x: Theme.cardPad
                    anchors.top: grid.bottom
                    anchors.topMargin: 12
                    text: "还可购买更多云机 · 点击上方「购买云机」"
                }
            }
        }
    }

    DarkContextMenu {
        id: ctx
        objectName: "homeMenu"
        model: [
            { id: "cast", text: "弹出独立窗口", icon: "open" },
            { header: "控制" },
            { id: "home", text: "主页", icon: "home" },
            { header: "快捷" },
            { id: "select", text: "勾选/取消", icon: "select" },
            { id: "copy", text: "复制设备号", icon: "copy" }
        ]
        onActivated: (id) => {
            switch (id) {
            case "cast":
                app.openCast(ctx.sbid);
                break;
            case "home":
                app.homeDevice(ctx.sbid);
                break;
            case "select":
                app.toggleSelect(ctx.sbid);
                break;
            case "copy":
                app.copyText(ctx.sbid);
                break;
            }
        }
    }
}
