.pragma library
// Path data of the line icons: each a drawing in a 24 by 24 box, stroked with round caps and joins.

function circle(cx, cy, r) {
    return "M" + (cx - r) + " " + cy + "a" + r + " " + r + " 0 1 0 " + (2 * r) + " 0"
         + "a" + r + " " + r + " 0 1 0 " + (-2 * r) + " 0";
}

function roundRect(x, y, w, h, r) {
    return "M" + (x + r) + " " + y + "h" + (w - 2 * r)
         + "a" + r + " " + r + " 0 0 1 " + r + " " + r + "v" + (h - 2 * r)
         + "a" + r + " " + r + " 0 0 1 " + (-r) + " " + r + "h" + (-(w - 2 * r))
         + "a" + r + " " + r + " 0 0 1 " + (-r) + " " + (-r) + "v" + (-(h - 2 * r))
         + "a" + r + " " + r + " 0 0 1 " + r + " " + (-r) + "z";
}

function gearSpokes() {
    var d = "";
    for (var i = 0; i < 8; ++i) {
        var a = i * Math.PI / 4;
        var c = Math.cos(a), s = Math.sin(a);
        d += "M" + (12 + 6.6 * c).toFixed(2) + " " + (12 + 6.6 * s).toFixed(2)
           + "L" + (12 + 9.2 * c).toFixed(2) + " " + (12 + 9.2 * s).toFixed(2);
    }
    return d;
}

function nineSquares() {
    var d = "";
    for (var r = 0; r < 3; ++r)
        for (var c = 0; c < 3; ++c)
            d += roundRect(3.5 + c * 6, 3.5 + r * 6, 4.5, 4.5, 1);
    return d;
}

var cameraBody = "M3.5 8.5A1.5 1.5 0 0 1 5 7h2.6l1.5-2.2h5.8L16.4 7H19a1.5 1.5 0 0 1 1.5 1.5v9"
               + "A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z";

var paths = {
    "grid2": roundRect(4, 4, 6.5, 6.5, 1.5) + roundRect(13.5, 4, 6.5, 6.5, 1.5)
           + roundRect(4, 13.5, 6.5, 6.5, 1.5) + roundRect(13.5, 13.5, 6.5, 6.5, 1.5),
    "iphone": roundRect(6.5, 2.5, 11, 19, 2.5) + "M10.5 5.5h3" + circle(12, 18.3, 0.9),
    "cart": "M2.8 4h2.3l2.3 10.3a1.6 1.6 0 0 0 1.6 1.2h7.8a1.6 1.6 0 0 0 1.5-1.2L20.2 8H6"
          + circle(9.5, 19.5, 1.5) + circle(17, 19.5, 1.5),
    "ticket": "M3.5 7.5A1.5 1.5 0 0 1 5 6h14a1.5 1.5 0 0 1 1.5 1.5v2.2a2.3 2.3 0 0 0 0 4.6v2.2"
            + "a1.5 1.5 0 0 1-1.5 1.5H5a1.5 1.5 0 0 1-1.5-1.5v-2.2a2.3 2.3 0 0 0 0-4.6z"
            + "M9 12.2l2 2 4-4.2",
    "circlepath": "M4.5 12a7.5 7.5 0 0 1 13.3-4.8M18.3 3.6v3.9h-3.9"
                + "M19.5 12a7.5 7.5 0 0 1-13.3 4.8M5.7 20.4v-3.9h3.9",
    "key": circle(12, 7, 4.2) + circle(12, 7, 1.2) + "M12 11.2V21M12 16.2h3M12 19.2h2.3",
    "gearshape": circle(12, 12, 5) + circle(12, 12, 1.8) + gearSpokes(),
    "headphones": "M4 14.5V12a8 8 0 0 1 16 0v2.5" + roundRect(3.5, 13.5, 4, 7, 1.5)
                + roundRect(16.5, 13.5, 4, 7, 1.5),
    "layers": "M12 3.5l8.5 4.5-8.5 4.5L3.5 8z M3.5 12l8.5 4.5 8.5-4.5M3.5 16l8.5 4.5 8.5-4.5",
    "bubbles": "M4 4.5h9.5A1.5 1.5 0 0 1 15 6v5.5a1.5 1.5 0 0 1-1.5 1.5H8.5l-3 2.5V13H4"
             + "a1.5 1.5 0 0 1-1.5-1.5V6A1.5 1.5 0 0 1 4 4.5z"
             + "M18 9h1.5A1.5 1.5 0 0 1 21 10.5V16a1.5 1.5 0 0 1-1.5 1.5H19V20l-3-2.5h-4.5"
             + "A1.5 1.5 0 0 1 10 16",
    "paintpalette": "M12 3.5a8.5 8.5 0 1 0 0 17c1.1 0 1.8-.7 1.8-1.6 0-.5-.2-.9-.5-1.3"
                  + "-.3-.4-.5-.8-.5-1.3 0-1 .8-1.7 1.7-1.7h2a4 4 0 0 0 4-4C20.5 6.6 16.7 3.5 12 3.5z"
                  + circle(7.6, 11.2, 1) + circle(9.6, 7.4, 1) + circle(14.2, 7, 1) + circle(16.9, 10.2, 1),
    "clockwise": "M19.5 12a7.5 7.5 0 1 1-2.2-5.3M19.5 3.8v4.6h-4.6",
    "home": "M3.5 11.5L12 4.5l8.5 7M6 10v9.5h4.5v-5h3v5H18V10",
    "back": "M15 5l-7 7 7 7",
    "check": "M5 12.5l4.5 4.5L19 7.5",
    "restart": "M4.5 12a7.5 7.5 0 1 0 2.2-5.3M4.5 3.8v4.6h4.6",
    "sync": "M7.5 19.5v-15M4 8l3.5-3.5L11 8M16.5 4.5v15M13 16l3.5 3.5L20 16",
    "grid": nineSquares(),
    "fullscreen": "M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5",
    "shot": cameraBody + circle(12, 12.8, 3.3),
    "record": circle(12, 12, 8) + circle(12, 12, 3.5),
    "keyboard": roundRect(2.5, 6, 19, 12, 2) + "M6.5 10h1M10 10h1M13.5 10h1M17 10h.5M6.5 13.8h.5M8.5 14h7M17 13.8h.5",
    "volume": "M4 9.5h3l4.5-4v13L7 14.5H4zM15 9a4 4 0 0 1 0 6M17.6 6.4a7.8 7.8 0 0 1 0 11.2",
    "search": circle(10.5, 10.5, 6) + "M15 15l5 5",
    "copy": roundRect(8.5, 8.5, 11.5, 11.5, 2)
          + "M15.5 8.5V5.5A1.5 1.5 0 0 0 14 4H5.5A1.5 1.5 0 0 0 4 5.5V14a1.5 1.5 0 0 0 1.5 1.5h3",
    "open": "M13.5 4H20v6.5M20 4l-8.5 8.5M18 14v4.5a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 4 18.5v-11"
          + "A1.5 1.5 0 0 1 5.5 6H10",
    "select": roundRect(4, 4, 16, 16, 3) + "M8.5 12.2l2.5 2.5 4.6-5",
    "install": "M12 4v11M7.5 10.5L12 15l4.5-4.5M4.5 16v2.5A1.5 1.5 0 0 0 6 20h12a1.5 1.5 0 0 0 1.5-1.5V16",
    "play": "M8 5.5v13l10.5-6.5z",
    "trash": "M4.5 7h15M9.5 7V4.5h5V7M6.5 7l.9 12.1A1.5 1.5 0 0 0 8.9 20.5h6.2a1.5 1.5 0 0 0 1.5-1.4L17.5 7"
           + "M10 11v5.5M14 11v5.5",
    "edit": "M4 20l1-4.5L15.4 5.1a2.1 2.1 0 0 1 3 3L8 18.5zM13.5 7l3 3",
    "folder": "M3.5 7.5A1.5 1.5 0 0 1 5 6h4.5l2 2.5H19a1.5 1.5 0 0 1 1.5 1.5v7.5A1.5 1.5 0 0 1 19 19H5"
            + "a1.5 1.5 0 0 1-1.5-1.5z",
    "network": "M3.5 9.5a12 12 0 0 1 17 0M6.5 12.8a7.6 7.6 0 0 1 11 0M9.5 16a3.3 3.3 0 0 1 5 0" + circle(12, 19, 0.8),
    "probe": circle(10.5, 10.5, 6) + "M15 15l5 5M10.5 8v5M8 10.5h5",
    "chat": "M5 4.5h14A1.5 1.5 0 0 1 20.5 6v9a1.5 1.5 0 0 1-1.5 1.5h-8l-4.5 3.5v-3.5H5A1.5 1.5 0 0 1 3.5 15V6"
          + "A1.5 1.5 0 0 1 5 4.5zM7.5 9h9M7.5 12h5.5",
    "user": circle(12, 8.5, 3.8) + "M4.5 20a7.5 7.5 0 0 1 15 0",
    "chevron": "M6 9.5l6 6 6-6",
    "camera": cameraBody + circle(12, 12.8, 3.3) + circle(17.3, 10, 0.4),
    "logout": "M13.5 4.5H6.5A1.5 1.5 0 0 0 5 6v12a1.5 1.5 0 0 0 1.5 1.5h7M10 12h10M16.5 8.5L20 12l-3.5 3.5",
    "switch": "M4 8.5h15M15.5 5L19 8.5 15.5 12M20 15.5H5M8.5 12L5 15.5 8.5 19",
    "rotate": roundRect(3.5, 11, 13, 8.5, 1.5) + "M9 7.5a6.5 6.5 0 0 1 10 3.8M20.2 7.8l-.9 3.5-3.4-1",
    "clipboard": roundRect(5.5, 5, 13, 16, 2) + roundRect(9, 3, 6, 3.5, 1) + "M9 11h6M9 14.5h6M9 18h3"
};

var aliases = {
    "tasks": "grid2",
    "renew": "circlepath",
    "headset": "headphones",
    "palette": "paintpalette"
};

// The path of a named icon; an unknown name gives a circle of radius 6 at the centre.
function pathFor(name) {
    var key = aliases[name] || name;
    return paths[key] || circle(12, 12, 6);
}
