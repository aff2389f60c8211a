.pragma library
// The short lease text of a device from its status: "—" without one, days left when the status
// holds a date (four digits, two, two), else the status itself, shortened when long.

var datePattern = /(\d{4})-(\d{2})-(\d{2})/;

// {text, urgent}: urgent when a date was found and at most 7 days remain.
function describe(status, now) {
    var s = status === undefined || status === null ? "" : String(status);
    if (s === "" || s === "-" || s === "—")
        return { "text": "—", "urgent": false };
    var m = datePattern.exec(s);
    if (!m) {
        return { "text": s.length > 16 ? s.substring(0, 10) : s, "urgent": false };
    }
    var today = now ? new Date(now) : new Date();
    today.setHours(0, 0, 0, 0);
    var end = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    var days = Math.round((end.getTime() - today.getTime()) / 86400000);
    var text = days < 0 ? "已到期" : days === 0 ? "今日到期" : "剩 " + days + " 天";
    return { "text": text, "urgent": days <= 7 };
}
