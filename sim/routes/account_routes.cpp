#include "routes/account_routes.h"

namespace kvsim {

namespace {

// Form fields account (or username) and password. Staff answer with code 0, customers with code 200:
// the service's two backends differ there, and clients take both as success.
SimReply login(const RouteContext& ctx, Role role)
{
    QString name = ctx.request.param(QStringLiteral("account")).trimmed();
    if (name.isEmpty())
        name = ctx.request.param(QStringLiteral("username")).trimmed();
    const QString password = ctx.request.param(QStringLiteral("password"));
    if (name.isEmpty() || password.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请输入账号和密码"));
    const Account* account = ctx.state.accounts.verify(role, name, password);
    if (!account)
        return SimReply::fail(Code::WrongPassword, QStringLiteral("账号或密码错误"));
    const QString token = ctx.state.sessions.open(*account);
    return SimReply::ok(QJsonObject{{"token", token}, {"role", roleName(role)}, {"account", account->name}},
                        role == Role::Staff ? 0 : 200);
}

}  // namespace

void addAccountRoutes(Router& router)
{
    router.add("POST", backendPath("admin/login"), Access::Open,
               [](const RouteContext& ctx) { return login(ctx, Role::Staff); });
    router.add("POST", backendPath("client/login"), Access::Open,
               [](const RouteContext& ctx) { return login(ctx, Role::Customer); });
}

}  // namespace kvsim
