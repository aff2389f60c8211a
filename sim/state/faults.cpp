#include "state/faults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <utility>

namespace kvsim {

namespace {

// An absent key succeeds and leaves the default in out. Going through text accepts both 500 and
// "500"; a fraction, an empty text or a number beyond int fails.
bool readInt(const QVariantMap& fields, const QString& key, int min, int max, int* out, QString* error)
{
    if (!fields.contains(key))
        return true;
    bool ok = false;
    const int v = fields.value(key).toString().trimmed().toInt(&ok);
    if (!ok || v < min || v > max) {
        *error = QStringLiteral("fault %1 must be a whole number from %2 to %3").arg(key).arg(min).arg(max);
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

std::optional<FaultRule> FaultRule::fromFields(const QVariantMap& fields, QString* error)
{
    static const QStringList known{"route", "backend", "status",  "code", "msg",  "data",
                                   "body",  "raw",     "delayMs", "hold", "times"};
    // Refusing unknown keys makes a misspelt one, such as "delay", an error instead of a rule that
    // quietly lacks it.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown fault key \"%1\" (known: %2)").arg(it.key(), known.join(", "));
            return std::nullopt;
        }
    }
    FaultRule r;
    // Read only when present, since a missing key would overwrite the default "*" with an empty
    // route, which is refused below.
    if (fields.contains("route"))
        r.route = fields.value("route").toString().trimmed();
    r.backend = fields.value("backend").toString().trimmed();
    r.msg = fields.value("msg").toString();
    // Presence decides, not the value: a given null is a success reply with null data, while no
    // key leaves the optional unset.
    if (fields.contains("data"))
        r.data = QJsonValue::fromVariant(fields.value("data"));
    if (r.route.isEmpty() || r.route.startsWith(u'/')) {
        *error = QStringLiteral("fault route must be a business route such as admin/login, or *");
        return std::nullopt;
    }
    if (!r.backend.isEmpty() && r.backend != "admin" && r.backend != "user") {
        *error = QStringLiteral("fault backend must be admin or user");
        return std::nullopt;
    }
    if (!readInt(fields, "status", 200, 599, &r.httpStatus, error)
        || !readInt(fields, "code", -2147483647, 2147483647, &r.code, error)
        || !readInt(fields, "delayMs", 0, 600000, &r.delayMs, error)
        || !readInt(fields, "times", -1, 1000000, &r.times, error))
        return std::nullopt;
    if (fields.contains("body")) {
        // JSON settings bring the body as a map, the command line as text; both end up as one
        // object. Broken JSON text gives a null document and is refused.
        const QVariant body = fields.value("body");
        const QJsonDocument doc = body.typeId() == QMetaType::QVariantMap
            ? QJsonDocument(QJsonObject::fromVariantMap(body.toMap()))
            : QJsonDocument::fromJson(body.toString().toUtf8());
        if (!doc.isObject()) {
            *error = QStringLiteral("fault body must be a JSON object");
            return std::nullopt;
        }
        r.body = doc.object();
    }
    // An empty text still sets raw, and so means a reply with an empty body.
    if (fields.contains("raw"))
        r.raw = fields.value("raw").toString().toUtf8();
    if (r.body && r.raw) {
        *error = QStringLiteral("fault body and raw are two replies: give one");
        return std::nullopt;
    }
    // Read as a number, so only 0 and 1 pass; the words true and false are refused.
    int hold = 0;
    if (!readInt(fields, "hold", 0, 1, &hold, error))
        return std::nullopt;
    r.hold = hold == 1;
    // Needs every effect field read first. "admin/login,msg=x" is refused, because a message
    // without a code changes nothing, and so is status=200 alone.
    if (r.times == 0 || (!r.replacesRoute() && !r.late())) {
        *error = QStringLiteral(
            "fault does nothing: give status, code, data, body, raw, delayMs or hold, and times other than 0");
        return std::nullopt;
    }
    // Data may still be combined with msg, delayMs, hold and times, which don't compete with it
    // for the reply.
    if (r.data && (r.code != 0 || r.httpStatus != 200 || r.body || r.raw)) {
        *error = QStringLiteral("fault data answers success: give it without status, code, body or raw");
        return std::nullopt;
    }
    return r;
}

// "*,delayMs=1500,times=2" becomes route "*", delayMs "1500" and times "2": the next two requests
// are delayed by 1.5 seconds, then the rule is gone. Splitting at each comma is why no value can
// contain one.
std::optional<FaultRule> FaultRule::fromText(const QString& text, QString* error)
{
    const QStringList parts = text.split(u',');
    QVariantMap fields{{"route", parts.first()}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Only the first equals sign separates, so a value may contain more of them. A missing
        // sign or an empty key is refused.
        const qsizetype eq = parts[i].indexOf(u'=');
        if (eq <= 0) {
            *error = QStringLiteral("fault \"%1\": expected key=value after the route").arg(text);
            return std::nullopt;
        }
        const QString key = parts[i].left(eq).trimmed();
        const QString value = parts[i].mid(eq + 1);
        if (key != "data") {
            // A key given twice keeps its last value.
            fields.insert(key, value);
            continue;
        }
        // Wrapped in an array so that a bare scalar or null is valid JSON text.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + value.toUtf8() + "]");
        // "data=7" is parsed as [7] and yields 7; "data=" is parsed as [] and is refused for
        // having no element.
        if (!doc.isArray() || doc.array().size() != 1) {
            *error = QStringLiteral("fault data \"%1\" is not one JSON value").arg(value);
            return std::nullopt;
        }
        fields.insert(key, doc.array().first().toVariant());
    }
    return fromFields(fields, error);
}

// Uses the keys and forms that fromFields reads, with hold as 0 or 1, so a listed rule can be
// posted again. The optional replies appear only when set.
QJsonObject FaultRule::toJson() const
{
    QJsonObject out{{"route", route}, {"backend", backend}, {"status", httpStatus}, {"code", code},
                    {"msg", msg},     {"delayMs", delayMs}, {"hold", hold ? 1 : 0}, {"times", times}};
    if (data)
        out.insert("data", *data);
    if (body)
        out.insert("body", *body);
    if (raw)
        out.insert("raw", QString::fromUtf8(*raw));
    return out;
}

// Rules are tried in the order they were added, so an earlier "*" rule hides a later one for a
// specific route until it is used up. A call spends one of the rule's times, so take once per
// request.
std::optional<FaultRule> FaultPlan::take(const SimRequest& request)
{
    const QString route = request.route();
    const QString backend = backendName(request.backend);
    return takeFirst([&](const FaultRule& r) {
        return (r.route == "*" || r.route == route) && (r.backend.isEmpty() || r.backend == backend);
    });
}

void HeldReplies::hold(const QString& route, std::function<void()> answer)
{
    m_held.emplace_back(route, std::move(answer));
}

QJsonArray HeldReplies::routes() const
{
    QJsonArray out;
    for (const auto& held : m_held)
        out.append(held.first);
    return out;
}

int HeldReplies::release(const QString& route, int count, bool newestFirst)
{
    std::vector<std::function<void()>> due;
    const auto take = [&](auto begin, auto end) {
        for (auto it = begin; it != end; ++it)
            if ((count < 0 || int(due.size()) < count) && it->second && (route.isEmpty() || it->first == route))
                due.push_back(std::exchange(it->second, nullptr));
    };
    if (newestFirst)
        take(m_held.rbegin(), m_held.rend());
    else
        take(m_held.begin(), m_held.end());
    std::erase_if(m_held, [](const auto& held) { return !held.second; });
    // Answered after the list is settled: an answer may hold or release in turn.
    for (const auto& answer : due)
        answer();
    return int(due.size());
}

}  // namespace kvsim
