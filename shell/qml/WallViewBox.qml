import QtQuick

// The view box of the wall toolbar: wall or table, card orientation and size, and refresh.
ToolbarBox {
    id: view

    required property var page

    readonly property bool wallMode: page.viewMode === "wall"

    label: "视图"

    ChipBtn { text: "画面"; on: view.wallMode; onClicked: view.page.viewMode = "wall" }
    ChipBtn { text: "明细"; on: !view.wallMode; onClicked: view.page.viewMode = "table" }
    Repeater {
        model: [["竖", "portrait"], ["横", "landscape"]]
        ChipBtn {
            required property var modelData
            visible: view.wallMode
            text: modelData[0]
            on: view.page.thumbPose === modelData[1]
            onClicked: view.page.thumbPose = modelData[1]
        }
    }
    Repeater {
        model: [["小", "sm"], ["中", "md"], ["大", "lg"]]
        ChipBtn {
            required property var modelData
            visible: view.wallMode
            text: modelData[0]
            on: view.page.thumbSize === modelData[1]
            onClicked: view.page.thumbSize = modelData[1]
        }
    }
    ChipBtn {
        text: "刷新"
        onClicked: {
            app.refreshDevices();
            app.refreshThumbs();
        }
    }
}
