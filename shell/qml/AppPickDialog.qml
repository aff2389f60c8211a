import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The app picker: an app installed on one device, or a typed bundle id, started or uninstalled on
// every ticked device.
PickDialogFrame {
    id: dialog
    objectName: "appPick"

    property string purpose: "my"
    property string sbid: ""
    property alias picked: keeper.index
    property string q: ""
    property string manual: ""
    readonly property var filtered: {
        const needle = q.trim().toLowerCase();
        return app.appRows.filter((row) => {
            if (purpose === "uninstall" && row.canUninstall === false)
                return false;
            if (purpose === "run" && row.visible === false)
                return false;
            return needle === "" || ((row.name || "") + " " + (row.bundle || "")).toLowerCase().indexOf(needle) >= 0;
        });
    }

    heading: titleText()
    maxWidth: 680

    function openAppPick(which, device) {
        purpose = which;
        sbid = String(device);
        picked = -1;
        q = "";
        manual = "";
        app.refreshDeviceApps(sbid);
        open();
    }

    function titleText() {
        return purpose === "run" ? "启动应用" : purpose === "uninstall" ? "卸载应用" : "我的应用";
    }

    function pickedRow() {
        return picked >= 0 && picked < filtered.length ? filtered[picked] : null;
    }

    function doRun(bundle) {
        if (!bundle) {
            app.showToast("先选一个应用");
            return;
        }
        app.runAppSelected(bundle);
        close();
    }

    function doUninstall(row) {
        if (!row || !row.bundle) {
            app.showToast("先选一个应用");
            return;
        }
        if (row.canUninstall === false) {
            app.showToast("这个应用不能卸载");
            return;
        }
        app.uninstallAppSelected(row.bundle);
        close();
    }

    function runChosen() {
        const typed = manual.trim();
        if (typed !== "") {
            doRun(typed);
            return;
        }
        const row = pickedRow();
        if (!row) {
            app.showToast("先选一个应用");
            return;
        }
        doRun(row.bundle);
    }

    // A typed bundle id is the user's own call: it is not checked against the list.
    function uninstallChosen() {
        const typed = manual.trim();
        if (typed !== "") {
            app.uninstallAppSelected(typed);
            close();
            return;
        }
        const row = pickedRow();
        if (!row) {
            app.showToast("先选一个应用");
            return;
        }
        doUninstall(row);
    }

    PickKeeper {
        id: keeper
        rows: dialog.filtered
        identityOf: (row) => row.bundle
    }

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: "设备 " + dialog.sbid + " 已装应用。选一个再启动或卸载。"
        color: Theme.textSecondary
        font.pixelSize: 12
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        PickSearchField {
            objectName: "appSearch"
            placeholderText: "搜索应用名 / 包名"
            text: dialog.q
            onTextEdited: dialog.q = text
        }
        ChipBtn { text: "刷新"; onClicked: app.refreshDeviceApps(dialog.sbid) }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ListView {
            objectName: "appList"
            anchors.fill: parent
            clip: true
            spacing: 2
            model: dialog.filtered
            boundsBehavior: Flickable.StopAtBounds
            delegate: PickRow {
                id: line
                required property var modelData
                required property int index
                width: ListView.view.width
                picked: index === dialog.picked
                onPicking: dialog.picked = index
                onDoublePicking: {
                    dialog.picked = index;
                    if (dialog.purpose === "uninstall")
                        dialog.doUninstall(modelData);
                    else
                        dialog.doRun(modelData.bundle);
                }

                Rectangle {
                    id: iconBox
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    radius: 7
                    clip: true
                    color: Theme.isDark ? "#232B38" : "#EEF2FF"
                    Image {
                        id: icon
                        objectName: "appIcon"
                        anchors.fill: parent
                        source: line.modelData.iconUrl || ""
                        asynchronous: true
                        cache: true
                        fillMode: Image.PreserveAspectCrop
                        sourceSize: Qt.size(56, 56)
                        visible: status === Image.Ready
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: icon.status !== Image.Ready
                        text: (line.modelData.name || line.modelData.bundle || "?").charAt(0)
                        color: Theme.textSecondary
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Column {
                    anchors.left: iconBox.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: line.modelData.name || line.modelData.bundle || ""
                        color: Theme.textPrimary
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: line.modelData.bundle || ""
                        color: Theme.textSecondary
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: !app.busy && dialog.filtered.length === 0
            text: "没拉到这台的应用列表。可以在下面手输包名。"
            color: Theme.textSecondary
            font.pixelSize: 13
        }
    }

    PickSearchField {
        objectName: "appManual"
        placeholderText: "手输包名（列表里没有时）"
        text: dialog.manual
        onTextEdited: dialog.manual = text
    }

    Row {
        Layout.alignment: Qt.AlignRight
        spacing: 8
        ChipBtn { text: "取消"; onClicked: dialog.close() }
        ChipBtn { text: "启动选中"; on: true; visible: dialog.purpose !== "uninstall"; onClicked: dialog.runChosen() }
        ChipBtn { text: "卸载选中"; danger: true; visible: dialog.purpose !== "run"; onClicked: dialog.uninstallChosen() }
    }
}
