#pragma once
// Faults on demand: a rule hits the requests of one business route (or all of them) and answers with
// an HTTP error, with a failure envelope in place of the route, or late.

#include "http/sim_request.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace kvsim {

struct FaultRule {
    QString route = QStringLiteral("*"); // a business route ("admin/login"), or "*" for every one
    QString backend;      // "admin", "user", or empty for both
    int httpStatus = 200; // another status answers with it and an envelope of the same code
    int code = 0;         // non-zero: this failure envelope (with msg) in place of the route
    QString msg;
    std::optional<QByteArray> body; // this text, verbatim (even empty), as the JSON reply in place of the route
    int delayMs = 0;      // the reply (and the route's work) waits this long
    int times = -1;       // how many requests it hits; -1 for every one

    // Keys: route, backend, status, code, msg, body, delayMs, times; values as numbers or their text.
    static std::optional<FaultRule> fromFields(const QVariantMap &fields, QString *error);
    // The command-line form "ROUTE[,key=value]...", e.g. "admin/login,status=500,times=1".
    static std::optional<FaultRule> fromText(const QString &text, QString *error);

    bool replacesRoute() const { return httpStatus != 200 || code != 0 || body.has_value(); }
    QJsonObject toJson() const;
};

class FaultPlan {
public:
    void add(const FaultRule &rule) { m_rules.push_back(rule); }
    void clear() { m_rules.clear(); }
    // The first rule that matches, counted against its times; a used-up rule is dropped.
    std::optional<FaultRule> take(const SimRequest &request);
    QJsonArray toJson() const;

private:
    std::vector<FaultRule> m_rules;
};

} // namespace kvsim
