import QtQuick
import QtQuick.Shapes

// The outside of one rounded corner (0 top left, 1 top right, 2 bottom left, 3 bottom right), filled
// with the colour behind the card so that a square-clipped face shows round corners.
Shape {
    id: cornerShape

    property int corner: 0
    property real arc: 12
    property color ink: "black"

    readonly property bool atRight: corner % 2 === 1
    readonly property bool atBottom: corner >= 2

    width: arc
    height: arc
    antialiasing: true
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    layer.samples: 4

    ShapePath {
        strokeWidth: -1
        fillColor: cornerShape.ink
        // Corner point, along one edge, the quarter arc back to the other edge.
        startX: cornerShape.atRight ? cornerShape.arc : 0
        startY: cornerShape.atBottom ? cornerShape.arc : 0
        PathLine {
            x: cornerShape.atRight ? cornerShape.arc : 0
            y: cornerShape.atBottom ? 0 : cornerShape.arc
        }
        PathArc {
            x: cornerShape.atRight ? 0 : cornerShape.arc
            y: cornerShape.atBottom ? cornerShape.arc : 0
            radiusX: cornerShape.arc
            radiusY: cornerShape.arc
            direction: (cornerShape.atRight !== cornerShape.atBottom) ? PathArc.Counterclockwise : PathArc.Clockwise
        }
    }
}
