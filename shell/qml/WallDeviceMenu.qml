import QtQuick

// The device menu of the wall page: its entries follow the role, the sharing state of the device and,
// for staff, whether it is idle; they are worked out again each time the menu opens.
DarkContextMenu {
    id: menu
    objectName: "deviceMenu"

    required property var page

    readonly property var ctrlActions: ({
        home: "home", tasks: "two_home", reboot: "reboot", reconnect: "reconnect", machine: "ensure_machine",
        prefs: "ensure_prefs", ini: "install_ini_debs", anjian: "ensure_anjian"
    })

    function entriesFor(s) {
        const user = app.role === "user";
        const staff = page.staffTools;
        const shared = user && app.isSharedOf(s);
        const peer = user && !shared ? app.authPeerOf(s) : "";
        const idle = page.isIdleId(s);
        const rows = [
            { id: "cast", text: "弹出独立窗口", icon: "open" },
            { header: "控制" },
            { id: "home", text: "主页", icon: "home" },
            { id: "tasks", text: "多任务", icon: "tasks" },
            { id: "reconnect", text: "重连", icon: "sync" },
            { id: "reboot", text: "重启", icon: "restart", destructive: true },
            { id: "net", text: "网络", icon: "network", visible: staff },
            { id: "probe", text: "探测", icon: "probe", visible: staff },
            { header: "机况" },
            { id: "machine", text: "一键机况", icon: "sync" },
            { id: "prefs", text: "机况恢复", icon: "sync" },
            { id: "ini", text: "装依赖", icon: "install" },
            { id: "anjian", text: "按键装/升", icon: "play" },
            { header: "快捷" },
            { id: "select", text: "勾选/取消", icon: "select" },
            { id: "copy", text: "复制设备号", icon: "copy" },
            { id: "snap", text: "截一张", icon: "shot" },
            { header: "应用" },
            { id: "install", text: "安装应用", icon: "install" },
            { id: "run", text: "启动应用", icon: "play" },
            { id: "uninstall", text: "卸载应用", icon: "trash", destructive: true },
            { id: "myapps", text: "我的", icon: "install" },
            { header: staff ? "运维" : "归属" },
            { id: "opssell", text: "上架可售", icon: "check", visible: staff && idle },
            { id: "opsrepair", text: "标维修", icon: "probe", visible: staff && idle },
            { id: "opsgroup", text: "移动分组", icon: "folder", visible: staff && idle },
            { id: "remark", text: "修改设备名", icon: "edit" },
            { id: "renew", text: "去续费", icon: "renew", visible: user },
            { id: "group", text: "移动分组", icon: "folder", visible: user },
            { id: "auth", text: "授权给他人", icon: "key", visible: user && !shared },
            { id: "authback", text: shared ? "退回授权" : "收回对 " + peer + " 的授权", icon: "key",
              visible: user && (shared || peer !== ""), destructive: shared },
            { id: "move", text: "移机转让", icon: "open", visible: user && !shared },
            { id: "switch", text: "购买换机", icon: "renew", visible: user && !shared }
        ];
        // Entries whose condition fails are left out, not just hidden.
        return rows.filter((row) => row.visible !== false);
    }

    // s becomes the only selected device; with sync on (when `always` is false) the selection stays.
    function singleOut(s, always) {
        if (!always && app.syncOn)
            return;
        app.clearSelection();
        app.toggleSelect(s);
    }

    function act(id, s) {
        if (ctrlActions[id] !== undefined) {
            singleOut(s, false);
            app.runCtrlSelected(ctrlActions[id], s);
            return;
        }
        switch (id) {
        case "cast": app.openCast(s); break;
        case "copy": app.copyText(s); break;
        case "select": app.toggleSelect(s); break;
        case "snap": app.snapshotDevice(s); break;
        case "install": singleOut(s, false); app.promptInstallSelected(); break;
        case "run": singleOut(s, false); app.promptRunAppSelected(); break;
        case "uninstall": singleOut(s, false); app.promptUninstallAppSelected(); break;
        case "myapps": singleOut(s, false); app.promptMyAppsSelected(); break;
        case "net": singleOut(s, true); app.queryNetworkSelected(); break;
        case "probe": singleOut(s, true); app.probeRecheckSelected(); break;
        case "opssell": singleOut(s, true); page.sellConfirmOpen = true; break;
        case "opsrepair": singleOut(s, true); app.setOpsStateSelected(30); break;
        case "opsgroup": singleOut(s, true); page.promptMove(); break;
        case "remark": page.openRemark(s, ""); break;
        case "renew": app.prepareRenew(s); break;
        case "group": page.openGroupFor(s); break;
        case "auth": page.openAuthFor(s); break;
        case "authback": app.revokeDeviceAuth(s, app.isSharedOf(s)); break;
        case "switch": singleOut(s, true); app.prepareSwitch(); break;
        case "move": page.openMoveFor(s); break;
        }
    }

    onVisibleChanged: if (visible) model = entriesFor(sbid)
    onActivated: (id) => act(id, sbid)
}
