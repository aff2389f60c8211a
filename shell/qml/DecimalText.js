.pragma library
// A typed decimal integer: surrounding blanks are not part of it, anything else is ("1.5", "24h").
// 0 when the text is not one or does not fit the int the controller takes.

function toInt(value) {
    var s = value === undefined || value === null ? "" : String(value).trim();
    if (!/^[+-]?[0-9]+$/.test(s))
        return 0;
    var n = Number(s);
    return n >= -2147483648 && n <= 2147483647 ? n : 0;
}
