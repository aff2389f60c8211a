.pragma library
// Card geometry and pointer hit testing of the device wall, as plain arithmetic on the grid's
// geometry so that a marquee over thousands of rows never looks up an item.

var margin = 10;       // around each card inside its cell
var captionH = 44;     // portrait caption bar
var sideW = 36;        // landscape side bar
var menuSide = 26;     // the card's ⋯ button
var menuInset = 6;
var editSide = 26;     // caption edit button (personal layout)
var editInset = 4;
var dragSlop = 6;

var widths = {
    "portrait": { "sm": 105, "md": 148, "lg": 212 },
    "landscape": { "sm": 167, "md": 240, "lg": 350 }
};

function cellWidth(size, pose) {
    var byPose = widths[pose === "landscape" ? "landscape" : "portrait"];
    return byPose[size] !== undefined ? byPose[size] : byPose["md"];
}

function screenHeight(cellW, pose) {
    var inner = Math.max(40, cellW - 2 * margin);
    if (pose === "landscape")
        return Math.round(Math.max(40, inner - sideW) * 9 / 16);
    return Math.round(inner * 16 / 9);
}

function cellHeight(cellW, pose) {
    var screen = screenHeight(cellW, pose);
    return pose === "landscape" ? screen + 2 * margin : screen + captionH + 2 * margin;
}

function columns(wallW, cellW) {
    return Math.max(1, Math.floor(wallW / cellW));
}

// Ids of the cards the box touches (touching edges count), in grid order. box is in the wall's own
// coordinates; contentX/contentY is the grid's scroll offset.
function idsInBox(box, contentX, contentY, wallW, cellW, cellH, count, idAt) {
    var x = Math.min(box.x0, box.x1) + contentX;
    var y = Math.min(box.y0, box.y1) + contentY;
    var w = Math.abs(box.x1 - box.x0);
    var h = Math.abs(box.y1 - box.y0);
    var cols = columns(wallW, cellW);
    var cardW = Math.max(8, cellW - 2 * margin);
    var cardH = Math.max(8, cellH - 2 * margin);
    var ids = [];
    for (var i = 0; i < count; ++i) {
        var cx = (i % cols) * cellW + margin;
        var cy = Math.floor(i / cols) * cellH + margin;
        if (cx > x + w || cx + cardW < x || cy > y + h || cy + cardH < y)
            continue;
        var id = idAt(i);
        if (id !== "")
            ids.push(id);
    }
    return ids;
}

// What a left click at (lx, ly) inside a cell of size (w, h) means: "menu", "rename", "select" or
// "cast".
function clickZone(lx, ly, w, h, pose, personal) {
    var landscape = pose === "landscape";
    var screenRight = w - margin - (landscape ? sideW : 0);
    var menuTop = margin + menuInset;
    var menuRight = screenRight - menuInset;
    if (lx >= menuRight - menuSide && lx <= menuRight && ly >= menuTop && ly <= menuTop + menuSide)
        return "menu";
    var captionBand = !landscape && ly >= h - margin - captionH && ly <= h - margin;
    var sideBand = landscape && lx >= w - margin - sideW;
    if (captionBand && personal && lx >= w - margin - editInset - editSide)
        return "rename";
    if (captionBand || sideBand)
        return "select";
    return "cast";
}
