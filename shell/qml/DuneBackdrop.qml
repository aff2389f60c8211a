import QtQuick

// The page backdrop: the page colour under seven faint dune lines.
Item {
    id: backdrop
    anchors.fill: parent
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.isDark ? Theme.pageBg : "#F5F2EB"
    }

    Canvas {
        id: dunes
        anchors.fill: parent
        opacity: Theme.isDark ? 0.07 : 0.06

        onPaint: {
            var ctx = getContext("2d");
            var w = width, h = height;
            ctx.reset();
            ctx.strokeStyle = Theme.isDark ? "#3A4558" : "#C4A574";
            ctx.lineWidth = 1.25;
            ctx.lineCap = "round";
            ctx.lineJoin = "round";
            for (var i = 0; i < 7; ++i) {
                var base = h * (0.42 + 0.08 * i);
                ctx.beginPath();
                for (var s = 0; s <= 18; ++s) {
                    var x = (w + 40) * s / 18 - 20;
                    var y = base + Math.sin(0.55 * s + 0.9 * i) * (10 + 2 * i) + Math.sin(0.22 * s + i) * 6;
                    if (s === 0)
                        ctx.moveTo(x, y);
                    else
                        ctx.lineTo(x, y);
                }
                ctx.stroke();
            }
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Component.onCompleted: requestPaint()
        Connections {
            target: Theme
            function onThemeChanged() { dunes.requestPaint() }
        }
    }
}
