import QtQuick
import QtQuick.Controls

// The staff swap dialog over the whole page: random swap to the same model, or one named idle device.
Rectangle {
    id: layer
    objectName: "staffSwitch"

    required property var page

    anchors.fill: parent
    z: 900
    visible: page.switchOpen
    color: Qt.rgba(0, 0, 0, 0.35)

    // A click no control of the dialog takes closes it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: layer.page.switchOpen = false
    }

    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: layer.page.switchRandom ? 220 : 276
        radius: 14
        color: Theme.isDark ? "#1E2530" : Theme.cardBg
        border.width: 1
        border.color: Theme.border

        MouseArea { anchors.fill: parent }

        Column {
            anchors.fill: parent
            anchors.margins: 18
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: "换机"
                color: Theme.textPrimary
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                text: "一次只换同一客户的在租设备。随机换成同型号；指定换入一次一台。"
                color: Theme.textSecondary
                font.pixelSize: 12
            }
            Row {
                spacing: 8
                ChipBtn { text: "随机同型号"; on: layer.page.switchRandom; onClicked: layer.page.switchRandom = true }
                ChipBtn { text: "指定换入"; on: !layer.page.switchRandom; onClicked: layer.page.switchRandom = false }
            }
            TextField {
                id: cidField
                objectName: "switchCidField"
                visible: !layer.page.switchRandom
                width: parent.width
                placeholderText: "空闲设备号"
                text: layer.page.switchCid
                onTextEdited: layer.page.switchCid = text
                color: Theme.textPrimary
                placeholderTextColor: Theme.textSecondary
            }
        }

        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 18
            spacing: 8
            ChipBtn { text: "取消"; onClicked: layer.page.switchOpen = false }
            ChipBtn {
                text: "确认换机"
                on: true
                onClicked: {
                    app.adminSwitch(layer.page.switchRandom, layer.page.switchCid);
                    layer.page.switchOpen = false;
                }
            }
        }
    }
}
