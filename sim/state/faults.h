#pragma once
// Faults on demand: a rule hits the requests of one business route (or all of them) and answers with
// an HTTP error, with a failure envelope or a success envelope of a given data in place of the route,
// or late.

#include "http/sim_request.h"
#include "state/counted_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kvsim {

struct FaultRule {
    QString route = QStringLiteral("*"); // a business route ("admin/login"), or "*" for every one
    QString backend;      // "admin", "user", or empty for both
    int httpStatus = 200; // another status answers with it and an envelope of the same code
    int code = 0;         // non-zero: this failure envelope (with msg) in place of the route
    QString msg;
    std::optional<QJsonValue> data; // a success envelope with this data in place of the route
    std::optional<QByteArray> body; // this text, verbatim (even empty), as the JSON reply in place of the route
    int delayMs = 0;      // the reply (and the route's work) waits this long
    int times = -1;       // how many requests it hits; -1 for every one

    // Keys: route, backend, status, code, msg, data, body, delayMs, times; values as numbers or their
    // text (data as any JSON value).
    static std::optional<FaultRule> fromFields(const QVariantMap &fields, QString *error);
    // The command-line form "ROUTE[,key=value]...", e.g. "admin/login,status=500,times=1"; data is
    // JSON text without commas ("data=null", "data={}", "data=7").
    static std::optional<FaultRule> fromText(const QString &text, QString *error);

    bool replacesRoute() const { return httpStatus != 200 || code != 0 || data.has_value() || body.has_value(); }
    QJsonObject toJson() const;
};

class FaultPlan : public CountedRules<FaultRule> {
public:
    // The first rule for the request's route and backend, counted against its times.
    std::optional<FaultRule> take(const SimRequest &request);
};

} // namespace kvsim
