import QtQuick
import QtQuick.Shapes
import "LineIconPaths.js" as Paths

// A line icon drawn from path data in a 24 by 24 box; the line stays `weight` screen pixels wide at
// every size because the stroke is set in design units before the drawing is scaled.
Item {
    id: icon

    property string name: "home"
    property color stroke: Theme.primary
    property real weight: 2.0

    readonly property bool isImage: name === "keygold"
    readonly property real designStroke: width > 0 ? weight * 24 / width : weight

    implicitWidth: 18
    implicitHeight: 18

    // The geometry renderer draws hard edges; multisampling smooths them where there is a GPU.
    layer.enabled: !isImage && GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    layer.samples: 4
    layer.smooth: true

    Shape {
        id: glyph
        visible: !icon.isImage
        width: 24
        height: 24
        transform: Scale { xScale: icon.width / 24; yScale: icon.height / 24 }
        antialiasing: true

        ShapePath {
            id: line
            strokeColor: icon.stroke
            strokeWidth: icon.designStroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: Paths.pathFor(icon.name) }
        }
    }

    Image {
        visible: icon.isImage
        anchors.centerIn: parent
        width: icon.width * 1.05
        height: icon.height * 1.05
        source: icon.isImage ? Qt.resolvedUrl("icons/key.png") : ""
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
