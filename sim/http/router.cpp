/*
 * Looks a request up by exact path first and by method second, so that the two misses get
 * different answers, and checks the session before the handler runs.
 */
#include "http/router.h"

namespace kvsim {

QString backendPath(const QString& route)
{
    return QStringLiteral("/backend/") + route;
}

void Router::add(const QString& method, const QString& path, Access access, RouteHandler handler)
{
    // dispatch takes the first entry whose method matches, so the order of adding counts.
    m_byPath[path].append(Entry{method, access, std::move(handler)});
}

SimReply Router::dispatch(const SimRequest& request, SimState& state) const
{
    const auto found = m_byPath.constFind(request.path);
    if (found == m_byPath.constEnd())
        return SimReply::fail(Code::NotFound, QStringLiteral("接口不存在"), 404);
    for (const Entry& e : *found) {
        if (e.method != request.method)
            continue;
        // Stays null for an open route, even when the request carries a token.
        const Session* session = nullptr;
        if (e.access != Access::Open) {
            session = state.sessions.find(request.token());
            if (!session)
                return notLoggedIn();
            // Access::Session matches neither test, so both roles pass.
            if ((e.access == Access::Staff && session->role != Role::Staff)
                || (e.access == Access::Customer && session->role != Role::Customer))
                return SimReply::fail(Code::Forbidden, QStringLiteral("当前账号无权访问该接口"));
        }
        return e.handler(RouteContext{request, state, session});
    }
    return SimReply::fail(Code::MethodNotAllowed, QStringLiteral("请求方法不支持"), 405);
}

}  // namespace kvsim
