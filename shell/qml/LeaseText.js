.pragma library
// The short lease text of a device from its status: "—" without one, days left when the status
// holds a date (four digits, two, two), else the status itself, shortened when long.

var datePattern = /(\d{4})-(\d{2})-(\d{2})/;

function statusText(status) {
    var s = status === undefined || status === null ? "" : String(status);
    return s === "-" || s === "—" ? "" : s;
}

// Days from today's local midnight to the first date in the status, rounded; null without a date.
function daysLeft(status, now) {
    var m = datePattern.exec(statusText(status));
    if (!m)
        return null;
    var today = now ? new Date(now) : new Date();
    today.setHours(0, 0, 0, 0);
    var end = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    return Math.round((end.getTime() - today.getTime()) / 86400000);
}

// {text, urgent}: urgent when a date was found and at most 7 days remain.
function describe(status, now) {
    var s = statusText(status);
    if (s === "")
        return { "text": "—", "urgent": false };
    var days = daysLeft(s, now);
    if (days === null)
        return { "text": s.length > 16 ? s.substring(0, 10) : s, "urgent": false };
    var text = days < 0 ? "已到期" : days === 0 ? "今日到期" : "剩 " + days + " 天";
    return { "text": text, "urgent": days <= 7 };
}
