import QtQuick
import "DecimalText.js" as DecimalText

// The one prompt of the wall page: what an accept does depends on `kind`; `targetSbid` is the device
// id, or comma-joined ids, it acts on.
DarkPrompt {
    id: prompt
    objectName: "wallPrompt"

    required property var page

    property string kind: ""
    property string targetSbid: ""
    // A folder list was asked for; the list opens when it arrives.
    property bool pendingGroup: false

    onAccepted: (value, secondary, optionIdText, agree) => {
        const text = value || "";
        switch (kind) {
        case "remark":
            app.setDeviceRemark(targetSbid, text);
            break;
        case "group":
            app.moveDeviceGroup(targetSbid, DecimalText.toInt(optionIdText));
            break;
        case "groupCreate":
            app.createDeviceGroup(text);
            break;
        case "groupRename":
            app.renameDeviceGroup(page.focusFolderId, text);
            break;
        case "opsGroup":
            app.createOpsGroup(text);
            break;
        case "opsMove":
            app.moveSelectedOpsGroup(DecimalText.toInt(optionIdText));
            break;
        case "auth":
        case "move":
            // The prompt checks the tick too; the page does not rely on it.
            if (!agree) {
                app.showToast("请先勾选并同意《Vantorin用户协议》");
                return;
            }
            if (kind === "auth")
                app.authorizeDevice(targetSbid, text, DecimalText.toInt(secondary));
            else
                app.moveDevice(targetSbid, text);
            break;
        }
    }
}
