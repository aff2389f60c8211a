import QtQuick

// The payment code over the commerce page while an order waits to be paid; a click beside the card
// closes it, as "关闭" does.
Rectangle {
    id: overlay
    objectName: "payOverlay"

    visible: app.payQrOpen
    color: Qt.rgba(0, 0, 0, 0.45)

    MouseArea {
        anchors.fill: parent
        onClicked: app.cancelPayQr()
    }

    ElevatedCard {
        id: qrCard
        anchors.centerIn: parent
        width: 320
        height: qrColumn.implicitHeight + 2 * pad

        // Clicks on the card stay on it.
        MouseArea { anchors.fill: parent }

        Column {
            id: qrColumn
            anchors.fill: parent
            anchors.margins: qrCard.pad
            spacing: 10

            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "扫码支付"
                color: Theme.textPrimary
                font.pixelSize: Theme.fontSection
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "payQrHint"
                anchors.horizontalCenter: parent.horizontalCenter
                text: app.payQrHint
                color: Theme.textSecondary
                font.pixelSize: Theme.fontCaption
            }
            Image {
                objectName: "payQrImage"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 220
                height: 220
                cache: false
                smooth: false
                fillMode: Image.PreserveAspectFit
                source: app.payQrImage
            }
            Text {
                textFormat: Text.PlainText
                objectName: "payOrderText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "订单 " + app.payOrderId
                color: Theme.textSecondary
                font.pixelSize: Theme.fontCaption
            }
            GoldToolBtn {
                objectName: "payOverlayClose"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "关闭"
                onClicked: app.cancelPayQr()
            }
        }
    }
}
