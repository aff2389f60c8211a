#pragma once
// Faults on demand: a rule hits the requests of one business route (or all of them) and answers with
// an HTTP error, with a failure envelope, a success envelope of a given data or a given body in place of
// the route, late, or only once released.

#include "http/sim_request.h"
#include "state/counted_rules.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kvsim {

struct FaultRule {
    QString route = QStringLiteral("*");  // a business route ("admin/login"), or "*" for every one
    QString backend;  // "admin", "user", or empty for both
    int httpStatus = 200;  // another status answers with it and an envelope of the same code
    int code = 0;  // non-zero: this failure envelope (with msg) in place of the route
    QString msg;
    std::optional<QJsonValue> data;  // a success envelope with this data in place of the route
    int delayMs = 0;  // the reply (and the route's work) waits this long
    bool hold = false;  // the reply (and the route's work) waits for POST /__sim/release
    std::optional<QJsonObject> body;  // this reply body, with httpStatus, in place of the route
    std::optional<QByteArray> raw;  // this text verbatim (even empty), with httpStatus, in place of the route
    int times = -1;  // how many requests it hits; -1 for every one

    // Keys: route, backend, status, code, msg, data, body, raw, delayMs, hold, times; values as numbers
    // or their text (data as any JSON value, body as a JSON object or its text, raw as any text).
    static std::optional<FaultRule> fromFields(const QVariantMap& fields, QString* error);
    // The command-line form "ROUTE[,key=value]...", e.g. "admin/login,status=500,times=1"; data is
    // JSON text without commas ("data=null", "data={}", "data=7").
    static std::optional<FaultRule> fromText(const QString& text, QString* error);

    bool replacesRoute() const { return httpStatus != 200 || code != 0 || data || body || raw; }
    bool late() const { return delayMs > 0 || hold; }
    QJsonObject toJson() const;
};

class FaultPlan : public CountedRules<FaultRule> {
public:
    // The first rule for the request's route and backend, counted against its times.
    std::optional<FaultRule> take(const SimRequest& request);
};

// Replies kept back by hold rules (and the gateway's held stills) until a test releases them.
class HeldReplies {
public:
    void hold(const QString& route, std::function<void()> answer);
    // Answers the held replies of route (empty: of every route), oldest first, or newest first when
    // newestFirst; at most count of them (-1: all). Answers how many went out.
    int release(const QString& route, int count = -1, bool newestFirst = false);
    int count() const { return int(m_held.size()); }
    QJsonArray routes() const;  // the route of each held reply, oldest first

private:
    std::vector<std::pair<QString, std::function<void()>>> m_held;
};

}  // namespace kvsim
