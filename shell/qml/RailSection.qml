import QtQuick

// A section of the personal rail: the arrow, the section's on-wall box, the title and count. The
// header's body highlights the group; the rows of an open section come below it.
Column {
    id: section

    required property var rail
    property string key: ""
    property string title: ""
    property int count: 0
    // "all", "folder" or a sharing mode ("granted", "received").
    property string kind: "folder"
    property int folderId: -1
    property var ids: []
    property var rows: []
    property string emptyText: ""
    // How much of the section is on the wall: 0 none, 1 some, 2 all (the box's partial and on).
    property int wallState: 0

    readonly property var page: rail.page
    readonly property bool open: rail.expanded[key] === true
    readonly property bool sharing: kind !== "all" && kind !== "folder"
    readonly property bool highlighted: sharing ? page.authLens === kind
                                      : page.authLens === "" && (kind === "all" ? page.focusFolderId < 0
                                                                               : page.focusFolderId === folderId)

    signal toggleWall()

    objectName: "railSection_" + key
    width: parent ? parent.width : 0
    spacing: 2

    Rectangle {
        objectName: "sectionHeader"
        width: section.width
        height: 32
        radius: 6
        color: !section.highlighted ? "transparent" : Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)

        Text {
            id: arrow
            textFormat: Text.PlainText
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: section.open ? "▼" : "▶"
            color: Theme.textSecondary
            font.pixelSize: 10
            TapHandler {
                margin: 4
                onTapped: section.rail.setOpen(section.key, !section.open)
            }
        }
        TreeCheck {
            objectName: "sectionCheck"
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            on: section.wallState === 2
            partial: section.wallState > 0
            tone: section.page.deviceGreen
            onClicked: {
                section.toggleWall();
                section.rail.setOpen(section.key, true);
            }
        }
        Row {
            x: 48
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                textFormat: Text.PlainText
                width: Math.min(implicitWidth, section.width - 110)
                elide: Text.ElideRight
                text: section.title
                color: Theme.textPrimary
                font.pixelSize: 13
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "(" + section.count + "台)"
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }
        MouseArea {
            id: headerBody
            x: 44
            width: parent.width - x
            height: parent.height
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton) {
                    if (!section.sharing)
                        section.rail.openFolderMenu(section.kind === "all" ? -1 : section.folderId, headerBody, mouse.x, mouse.y);
                    return;
                }
                section.page.authLens = section.sharing ? section.kind : "";
                section.page.focusFolderId = section.kind === "folder" ? section.folderId : -1;
                section.rail.setOpen(section.key, true);
            }
        }
    }

    Repeater {
        model: section.open && section.kind !== "all" ? section.rows : []
        DeviceTreeRow {
            required property var modelData
            page: section.page
            deviceId: modelData.deviceId
            name: modelData.name
            room: modelData.room
            status: modelData.status
            probeSeverity: modelData.probeSeverity
        }
    }

    Text {
        textFormat: Text.PlainText
        visible: section.open && section.emptyText !== "" && section.rows.length === 0
        x: section.page.deviceTreeIndent
        height: 28
        verticalAlignment: Text.AlignVCenter
        text: section.emptyText
        color: Theme.textSecondary
        font.pixelSize: 12
    }
}
