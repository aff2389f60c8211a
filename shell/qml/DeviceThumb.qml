import QtQuick
import KvPc 1.0

// The picture area of a device tile: the live stream, a still snapshot, or a placeholder. Every URL
// comes from app and is asked for again on each thumbConfigChanged.
Item {
    id: root

    property string sbid: ""
    property string probeSeverity: ""
    property int fillMode: MjpegThumb.PreserveAspectCrop
    property real imageOpacity: 1
    property bool active: true
    property bool live: true

    readonly property bool probeConfirmed: {
        const s = probeSeverity.trim();
        return s === "掉线" || s === "严重" || s === "重大";
    }
    readonly property bool privacyHold: app.thumbRev >= 0 && sbid !== "" && app.privacyHeld(sbid)
    readonly property bool held: privacyHold || probeConfirmed
    readonly property bool tall: height >= 110
    readonly property bool wantsPictures: active && visible && sbid !== ""

    Rectangle {
        id: placeholder
        objectName: "thumbPlaceholder"
        anchors.fill: parent
        visible: root.privacyHold || (root.probeConfirmed && !stream.hasFrame)
                 || (!root.held && !stream.hasFrame && still.status !== Image.Ready)
        color: Theme.isDark ? "#161B24" : "#2C2620"

        Column {
            objectName: "thumbColumn"
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: root.tall ? 8 : 4

            Image {
                objectName: "thumbLogo"
                readonly property real side: Math.min(parent.width, root.height) * (root.tall ? 0.28 : 0.32)
                anchors.horizontalCenter: parent.horizontalCenter
                width: side
                height: side
                source: "qrc:/KvPc/assets/logo-zandrel-gold.png"
                fillMode: Image.PreserveAspectFit
                opacity: 0.3
            }

            Text {
                textFormat: Text.PlainText
                objectName: "thumbTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.held ? "维护中" : "暂无画面"
                color: Theme.isDark ? "#8B94A3" : "#C4B8A8"
                font.bold: true
                font.pixelSize: Math.max(9, Math.round(Math.min(root.width, root.height) * 0.038))
                opacity: 0.85
            }

            Text {
                textFormat: Text.PlainText
                objectName: "thumbHint"
                visible: root.height >= 96
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.privacyHold ? "运维维护中，请稍候"
                                       : root.probeConfirmed ? "设备维护中，请联系客服。" : "设备未输出画面，可能正在启动中。"
                color: Theme.isDark ? "#6B7380" : "#A89888"
                font.pixelSize: Math.max(9, Math.round(Math.min(root.width, root.height) * 0.034))
                opacity: 0.95
                lineHeight: 1.25
            }
        }
    }

    Image {
        id: still
        objectName: "thumbStill"
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        visible: !root.held && !stream.hasFrame && status === Image.Ready
        source: app.thumbRev >= 0 && root.sbid !== "" && (!root.live || stillArm.armed) ? app.thumbStillUrl(root.sbid) : ""
    }

    // Always visible: a hidden item stops its stream and would never get a frame. A held device shows
    // its placeholder, never the last frame the stream had before the hold.
    MjpegThumb {
        id: stream
        objectName: "thumbStream"
        anchors.fill: parent
        opacity: hasFrame && !root.privacyHold ? root.imageOpacity : 0
        fillMode: root.fillMode
        active: root.live && root.wantsPictures && !root.privacyHold
        url: app.thumbRev >= 0 && root.live && root.sbid !== "" && !root.privacyHold ? app.thumbUrl(root.sbid) : ""
    }

    // On the devices page a still is fetched only when the stream has shown nothing for 800 ms.
    Timer {
        id: stillArm
        property bool armed: false
        interval: 800
        running: root.live && root.wantsPictures && !stream.hasFrame
        onRunningChanged: if (running) armed = false
        onTriggered: armed = true
    }

    Connections {
        target: app
        function onThumbConfigChanged() {
            stillArm.armed = false;
            if (root.live && root.wantsPictures && !stream.hasFrame)
                stillArm.restart();
        }
    }
}
