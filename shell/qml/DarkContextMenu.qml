import QtQuick
import QtQuick.Controls

// A self-drawn context menu of items, headers and separators, kept inside its parent.
Item {
    id: menu

    property string sbid: ""
    property var model: []

    signal activated(string id)

    readonly property bool dark: Theme.isDark
    readonly property color hairline: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
    readonly property real maxHeight: Math.max(160, (parent ? parent.height : 0) - 8)

    visible: false
    width: 208
    height: Math.min(entries.contentHeight + 12, maxHeight)
    z: 10000

    function open() { visible = true; }
    function close() { visible = false; }

    // The height is known only once the entries are laid out, so the placement waits a frame.
    function openAt(px, py) {
        visible = true;
        placeTimer.px = px;
        placeTimer.py = py;
        placeTimer.restart();
    }

    function place(px, py) {
        const host = parent;
        if (!host)
            return;
        x = Math.max(4, Math.min(px, host.width - width - 4));
        let top = Math.max(4, Math.min(py, host.height - height - 4));
        if (py + height > host.height - 4 && py - height >= 4)
            top = Math.max(4, py - height);
        y = top;
    }

    Timer {
        id: placeTimer
        property real px: 0
        property real py: 0
        interval: 0
        onTriggered: menu.place(px, py)
    }

    // Presses anywhere else in the parent close the menu.
    MouseArea {
        parent: menu.parent
        anchors.fill: parent
        visible: menu.visible
        z: menu.z - 1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: menu.close()
    }

    // The halo reads as a hard frame on the light look, so it is much fainter there.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 10
        color: Qt.rgba(0, 0, 0, menu.dark ? 0.55 : 0.10)
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: menu.dark ? "#1E2530" : Theme.cardBg
        border.width: 1
        border.color: menu.hairline
        clip: true

        ListView {
            id: entries
            anchors.fill: parent
            anchors.margins: 6
            model: menu.model
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Item {
                id: entry
                required property var modelData
                readonly property bool isSep: modelData.sep === true
                readonly property bool isHeader: modelData.header !== undefined
                readonly property bool shown: modelData.visible !== false
                readonly property bool destructive: modelData.destructive === true
                readonly property bool hot: rowHover.hovered

                width: ListView.view.width
                height: !shown ? 0 : isSep ? 9 : isHeader ? 22 : 32
                visible: shown

                Rectangle {
                    visible: entry.isSep
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    width: parent.width - 16
                    height: 1
                    color: menu.hairline
                }

                Text {
                    textFormat: Text.PlainText
                    visible: entry.isHeader
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.isHeader ? entry.modelData.header : ""
                    color: menu.dark ? "#6B7380" : Theme.textSecondary
                    font.pixelSize: 11
                    font.bold: true
                }

                Rectangle {
                    visible: !entry.isSep && !entry.isHeader
                    anchors.fill: parent
                    radius: 6
                    color: !entry.hot ? "transparent"
                         : menu.dark ? "#2A3444" : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.10)

                    readonly property color ink: entry.destructive
                        ? (entry.hot ? (menu.dark ? "#FF8A8A" : "#9B2C2C") : (menu.dark ? "#FF6B6B" : "#C53030"))
                        : (entry.hot ? (menu.dark ? "#F5F7FA" : Theme.textPrimary) : (menu.dark ? "#8B94A3" : Theme.textSecondary))

                    LineIcon {
                        id: itemIcon
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        weight: 1.5
                        name: entry.modelData.icon || "open"
                        stroke: entry.hot && !entry.destructive ? "#E8A33D" : parent.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: itemIcon.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.text || ""
                        color: parent.ink
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    HoverHandler { id: rowHover }
                    TapHandler {
                        onTapped: {
                            menu.activated(entry.modelData.id || "");
                            menu.close();
                        }
                    }
                }
            }
        }
    }
}
