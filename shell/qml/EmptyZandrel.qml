import QtQuick

// The empty-state figure: the mascot Zandrel over a message and an optional hint.
Item {
    id: empty

    property string message: "暂无设备"
    property string hint: ""
    property bool showAction: false

    width: 240
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        Canvas {
            id: figure
            width: 88
            height: 60
            anchors.horizontalCenter: parent.horizontalCenter
            onPaint: {
                var ctx = getContext("2d");
                ctx.reset();
                ctx.strokeStyle = Theme.primary;
                ctx.lineWidth = 1.5;
                ctx.lineCap = "round";
                ctx.lineJoin = "round";
                ctx.beginPath();
                ctx.moveTo(10, 44);
                ctx.quadraticCurveTo(22, 18, 38, 34);
                ctx.quadraticCurveTo(50, 14, 64, 32);
                ctx.quadraticCurveTo(78, 24, 76, 44);
                ctx.moveTo(18, 44);
                ctx.lineTo(18, 54);
                ctx.moveTo(70, 44);
                ctx.lineTo(70, 54);
                ctx.moveTo(76, 30);
                ctx.quadraticCurveTo(84, 26, 82, 36);
                ctx.moveTo(6, 56);
                ctx.quadraticCurveTo(44, 50, 84, 56);
                ctx.stroke();
            }
            Component.onCompleted: requestPaint()
            Connections {
                target: Theme
                function onThemeChanged() { figure.requestPaint() }
            }
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, empty.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.message
            color: Theme.textSecondary
            font.pixelSize: Theme.fontBody
        }

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.hint !== ""
            width: Math.min(implicitWidth, empty.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.hint
            color: Theme.primary
            font.pixelSize: Theme.fontCaption

            MouseArea {
                anchors.fill: parent
                enabled: empty.showAction
                cursorShape: empty.showAction ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: app.navigate("buy")
            }
        }
    }
}
