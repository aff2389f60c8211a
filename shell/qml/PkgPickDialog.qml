import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The package picker: one package of a shelf, filtered to the jailbreak kind of the ticked devices,
// installed on all of them.
PickDialogFrame {
    id: dialog
    objectName: "pkgPick"

    property string shelf: "public"
    property alias picked: keeper.index
    property string q: ""
    readonly property bool userMode: app.role === "user"
    readonly property var filtered: {
        const needle = q.trim().toLowerCase();
        return app.pkgRows.filter((row) => {
            if (!profileMatchesJb(row.profile))
                return false;
            if (needle === "")
                return true;
            const text = (row.name || "") + " " + (row.key || "") + " " + (row.profileLabel || "") + " " + (row.md5 || "");
            return text.toLowerCase().indexOf(needle) >= 0;
        });
    }

    heading: "安装应用"
    maxWidth: 720

    function openShelf(which) {
        picked = -1;
        q = "";
        shelf = which || "public";
        app.refreshPkgJb();
        app.refreshPkgShelf(shelf);
        open();
    }

    // Rows of an unknown or absent kind fit every batch, and so does every row while the kind is unknown.
    function profileMatchesJb(profile) {
        const p = (profile === undefined || profile === null ? "unknown" : String(profile)).toLowerCase();
        if (p === "" || p === "unknown" || app.pkgJbType < 0)
            return true;
        if (p.startsWith("rootful_"))
            return app.pkgJbType === 0;
        if (p.startsWith("roothide_"))
            return app.pkgJbType === 1;
        return true;
    }

    function chooseShelf(which) {
        shelf = which;
        picked = -1;
        app.refreshPkgShelf(which);
    }

    function installPicked() {
        if (app.pkgJbMixed) {
            app.showToast(app.pkgJbHint || "拆开再装");
            return;
        }
        const row = picked >= 0 && picked < filtered.length ? filtered[picked] : null;
        if (!row) {
            app.showToast("先选一个包");
            return;
        }
        if (!row.key) {
            app.showToast("这个包没有对象键");
            return;
        }
        const ipa = String(row.profile || "").toLowerCase().indexOf("_ipa") >= 0
            || String(row.name || row.key).toLowerCase().endsWith(".ipa");
        app.installPkgKey(row.key, ipa);
        close();
    }

    // Review rows may lack a key; their name and md5 tell them apart.
    PickKeeper {
        id: keeper
        rows: dialog.filtered
        identityOf: (row) => row.key ? "key:" + row.key : "row:" + (row.name || "") + "\n" + (row.md5 || "")
    }

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: app.devices.selectedCount + " 台 · " + (app.pkgJbHint || "按越狱类型过滤货架。上传不在设备页。")
        color: Theme.textSecondary
        font.pixelSize: 12
    }

    Row {
        spacing: 8
        Repeater {
            model: [
                { "id": "base", "label": "平台基础" },
                { "id": "public", "label": "本租户公共" },
                { "id": "mine", "label": "我的" }
            ]
            ChipBtn {
                required property var modelData
                text: modelData.label
                on: dialog.shelf === modelData.id
                onClicked: dialog.chooseShelf(modelData.id)
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: dialog.userMode ? 12 : 0
        spacing: 8
        PickSearchField {
            objectName: "pkgSearch"
            placeholderText: dialog.userMode ? "搜索文件名" : "搜索文件名 / 对象键"
            text: dialog.q
            onTextEdited: dialog.q = text
        }
        ChipBtn { text: "刷新"; onClicked: app.refreshPkgShelf(dialog.shelf) }
        ChipBtn {
            text: "上传"
            visible: dialog.shelf === "mine"
            onClicked: app.uploadPkgFile("mine", "auto")
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ListView {
            id: list
            objectName: "pkgList"
            anchors.fill: parent
            clip: true
            spacing: 2
            model: dialog.filtered
            boundsBehavior: Flickable.StopAtBounds
            delegate: PickRow {
                required property var modelData
                required property int index
                width: ListView.view.width
                picked: index === dialog.picked
                onPicking: dialog.picked = index
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: label.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.name || modelData.key || modelData.md5 || ""
                    color: Theme.textPrimary
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                Text {
                    id: label
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.profileLabel || ""
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !app.busy && dialog.filtered.length === 0
            text: "这批货架没有相容的包。"
            color: Theme.textSecondary
            font.pixelSize: 13
        }
    }

    Row {
        Layout.alignment: Qt.AlignRight
        spacing: 8
        ChipBtn { text: "取消"; onClicked: dialog.close() }
        ChipBtn { text: "安装到已勾选"; on: true; onClicked: dialog.installPicked() }
    }
}
