import QtQuick
import QtQuick.Controls
import "WallGeometry.js" as Geo

// The wall of device cards with its marquee selection. A transparent layer over the grid takes every
// left press, so clicks and drags are decided here from the grid's geometry; right clicks and hovering
// fall through to the cards.
Item {
    id: wallHost
    objectName: "wallHost"

    required property var page

    property real boxX0: 0
    property real boxY0: 0
    property real boxX1: 0
    property real boxY1: 0
    property bool boxArmed: false
    property bool boxActive: false
    property bool boxAdditive: false

    readonly property var wallModel: app.devices.wall

    function idsInBox() {
        return Geo.idsInBox({ "x0": boxX0, "y0": boxY0, "x1": boxX1, "y1": boxY1 },
                            wall.contentX - wall.originX, wall.contentY - wall.originY, wall.width,
                            wall.cellWidth, wall.cellHeight, wall.count, (i) => wallModel.idAt(i));
    }

    function resetBox() {
        boxArmed = false;
        boxActive = false;
    }

    function clickAt(x, y) {
        const cx = x + wall.contentX;
        const cy = y + wall.contentY;
        const index = wall.indexAt(cx, cy);
        if (index < 0)
            return;
        const id = wallModel.idAt(index);
        if (id === "")
            return;
        const cols = Geo.columns(wall.width, wall.cellWidth);
        const lx = cx - wall.originX - (index % cols) * wall.cellWidth;
        const ly = cy - wall.originY - Math.floor(index / cols) * wall.cellHeight;
        switch (Geo.clickZone(lx, ly, wall.cellWidth, wall.cellHeight, wallHost.page.thumbPose, !wallHost.page.staffTools)) {
        case "menu":
            wallHost.page.openCtxFor(id, wallHost, x, y);
            break;
        case "rename":
            wallHost.page.openRemark(id, "");
            break;
        case "select":
            app.toggleSelect(id);
            break;
        default:
            app.openCast(id);
        }
    }

    // Size and orientation changes lay the grid out again once the new cell size has settled.
    function relayout() { Qt.callLater(wall.forceLayout) }
    Connections {
        target: wallHost.page
        function onWallCellWChanged() { wallHost.relayout() }
        function onWallCellHChanged() { wallHost.relayout() }
    }

    GridView {
        id: wall
        objectName: "wallGrid"
        anchors.fill: parent
        clip: true
        interactive: false
        flow: GridView.FlowLeftToRight
        cellWidth: wallHost.page.wallCellW
        cellHeight: wallHost.page.wallCellH
        model: wallHost.wallModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            width: 8
            policy: ScrollBar.AsNeeded
        }
        delegate: WallCard { page: wallHost.page }
    }

    EmptyZandrel {
        anchors.centerIn: parent
        // The model's count, which follows a tile shown or hidden at once; the grid's waits for its layout.
        visible: wallHost.wallModel.count === 0
        message: wallHost.page.authLens === "granted" ? "还没有授权给别人"
               : wallHost.page.authLens === "received" ? "还没有别人授权给你"
               : wallHost.page.viewingAll ? "暂无设备" : "这一组还没有设备"
        hint: wallHost.page.viewingAll ? "可在左侧购买 / 激活码办理" : "换一组，或回到全部设备"
        showAction: wallHost.page.viewingAll
        z: 2 // above the marquee layer, so that its hint keeps its click
    }

    MouseArea {
        id: marqueeLayer
        objectName: "marqueeLayer"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true

        onPressed: (mouse) => {
            wallHost.boxArmed = true;
            wallHost.boxActive = false;
            wallHost.boxAdditive = (mouse.modifiers & Qt.ControlModifier) !== 0;
            wallHost.boxX0 = wallHost.boxX1 = mouse.x;
            wallHost.boxY0 = wallHost.boxY1 = mouse.y;
        }
        onPositionChanged: (mouse) => {
            if (!wallHost.boxArmed)
                return;
            wallHost.boxX1 = mouse.x;
            wallHost.boxY1 = mouse.y;
            if (Math.abs(mouse.x - wallHost.boxX0) > Geo.dragSlop || Math.abs(mouse.y - wallHost.boxY0) > Geo.dragSlop)
                wallHost.boxActive = true;
        }
        onReleased: (mouse) => {
            if (wallHost.boxActive) {
                const ids = wallHost.idsInBox();
                const additive = wallHost.boxAdditive;
                wallHost.resetBox();
                app.devices.selectIds(ids, additive);
                return;
            }
            wallHost.resetBox();
            wallHost.clickAt(mouse.x, mouse.y);
        }
        onCanceled: wallHost.resetBox()
        onWheel: (wheel) => {
            const top = Math.max(0, wall.contentHeight - wall.height);
            wall.contentY = Math.min(Math.max(wall.contentY - wheel.angleDelta.y, 0), top);
        }
    }

    Rectangle {
        objectName: "marqueeBox"
        visible: wallHost.boxActive
        x: Math.min(wallHost.boxX0, wallHost.boxX1)
        y: Math.min(wallHost.boxY0, wallHost.boxY1)
        width: Math.abs(wallHost.boxX1 - wallHost.boxX0)
        height: Math.abs(wallHost.boxY1 - wallHost.boxY0)
        radius: 2
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.18)
        border.width: 1
        border.color: Theme.primary
    }
}
