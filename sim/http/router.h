#pragma once
// The route table: method and path to a handler, with the session check done once here.

#include "http/envelope.h"
#include "http/sim_request.h"
#include "state/sim_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace kvsim {

enum class Access {
    Open,  // no session needed
    Staff,  // a staff session
    Customer,  // a customer session
    Session,  // a session of either role
};

struct RouteContext {
    const SimRequest& request;
    SimState& state;
    const Session* session;  // non-null unless the route is Open
};

using RouteHandler = std::function<SimReply(const RouteContext&)>;

QString backendPath(const QString& route);  // "admin/login" -> "/backend/admin/login"

class Router {
public:
    void add(const QString& method, const QString& path, Access access, RouteHandler handler);
    // Unknown path: HTTP 404; known path, other method: HTTP 405; both with a failure envelope.
    SimReply dispatch(const SimRequest& request, SimState& state) const;

private:
    struct Entry {
        QString method;
        Access access;
        RouteHandler handler;
    };
    QHash<QString, QList<Entry>> m_byPath;
};

}  // namespace kvsim
