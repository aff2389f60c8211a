/*
 * Runs the steps of a text-message login, sign-up and password reset. A client fetches a captcha
 * id, asks sendCode for a code, and then spends that code in smsLogin, registerAccount or
 * resetPassword. The code lives in ctx.state.sms between the two requests, and takeCode has to
 * name the same type that sendCode issued it under. The backend a request came in on picks the
 * role for logins and the success code of several replies, while sign-up and reset deal with
 * customer accounts on either backend.
 */
#include "routes/sms_routes.h"

#include "state/sessions.h"

#include <QJsonDocument>

namespace kvsim {

namespace {

// Success codes differ between the service's two backends, as for the password logins.
int okCode(const RouteContext& ctx)
{
    return ctx.request.backend == Backend::Admin ? 0 : 200;
}

// Decides which accounts a login number is looked up among; "register" and "forget" name
// Role::Customer directly instead.
Role roleOf(const RouteContext& ctx)
{
    return ctx.request.backend == Backend::Admin ? Role::Staff : Role::Customer;
}

// Trims the value, so handlers read passwords and the captcha answer straight from the request to
// keep them as typed.
QString param(const RouteContext& ctx, const char* key)
{
    return ctx.request.param(QString::fromLatin1(key)).trimmed();
}

SimReply wrongCode()
{
    return SimReply::fail(Code::WrongSmsCode, QStringLiteral("验证码错误或已失效"));
}

SimReply notRegistered()
{
    return SimReply::fail(Code::UnknownMobile, QStringLiteral("该手机号未注册"));
}

// The id is not stored here; sendCode only requires that "uuid" is not empty and compares the
// answer with captchaAnswer.
SimReply captchaId(const RouteContext& ctx)
{
    return SimReply::ok(QJsonObject{{"uuid", randomToken(8)}}, okCode(ctx));
}

// Checks run from cheap to specific: number, captcha, then whether the number suits the type. A
// code is issued only after all of them pass.
SimReply sendCode(const RouteContext& ctx)
{
    const QString tel = param(ctx, "tel");
    QString type = param(ctx, "type");
    if (tel.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请输入手机号"));
    if (param(ctx, "uuid").isEmpty() || ctx.request.param(QStringLiteral("code")) != ctx.state.sms.captchaAnswer)
        return SimReply::fail(Code::WrongCaptcha, QStringLiteral("图形验证码错误"));
    // "sms" is another word for "login". Without this mapping the code would be filed under a type
    // that smsLogin never asks for.
    if (type == QLatin1String("sms"))
        type = QStringLiteral("login");
    const AccountBook& accounts = ctx.state.accounts;
    if (type == QLatin1String("login")) {
        if (!accounts.findByMobile(roleOf(ctx), tel))
            return roleOf(ctx) == Role::Staff
                ? SimReply::fail(Code::UnknownMobile, QStringLiteral("该手机号未绑定员工账号"))
                : notRegistered();
    } else if (type == QLatin1String("register")) {
        // Registration is the reverse of the other two types: here a number that is already known
        // is the failure.
        if (accounts.findByMobile(Role::Customer, tel))
            return SimReply::fail(Code::AccountExists, QStringLiteral("该手机号已注册"));
    } else if (type == QLatin1String("forget")) {
        if (!accounts.findByMobile(Role::Customer, tel))
            return notRegistered();
    } else {
        return SimReply::fail(Code::BadRequest, QStringLiteral("未知的验证码类型"));
    }
    const SmsCode& issued = ctx.state.sms.issue(tel, type, ctx.request.backend);
    // The same credential can go out as plain text, as an object, as a number or not at all, so
    // that a client can be tried against each form. The number form gives 0 if telUuid is not a
    // decimal number.
    switch (ctx.state.sms.credentialForm) {
    case CredentialForm::String:
        return SimReply::ok(issued.telUuid, okCode(ctx));
    case CredentialForm::Object:
        return SimReply::ok(QJsonObject{{"tel_uuid", issued.telUuid}}, okCode(ctx));
    case CredentialForm::Number:
        return SimReply::ok(issued.telUuid.toLongLong(), okCode(ctx));
    case CredentialForm::None:
        break;
    }
    return SimReply::ok(QJsonValue::Null, okCode(ctx));
}

// Hands over the number, type and backend that sendCode gave to issue, plus the code and
// credential from the client. An empty result means the code was not accepted.
std::optional<SmsCode> takeCode(const RouteContext& ctx, const QString& type)
{
    return ctx.state.sms.take(param(ctx, "tel"), type, ctx.request.backend, param(ctx, "tel_code"),
                              param(ctx, "tel_uuid"));
}

SimReply smsLogin(const RouteContext& ctx)
{
    // The lookup comes first, so an unregistered number is answered without touching the stored
    // code.
    const Account* account = ctx.state.accounts.findByMobile(roleOf(ctx), param(ctx, "tel"));
    if (!account)
        return notRegistered();
    if (!takeCode(ctx, QStringLiteral("login")))
        return wrongCode();
    const QString token = ctx.state.sessions.open(*account);
    return SimReply::ok(QJsonObject{{"token", token}, {"role", roleName(account->role)}, {"account", account->name}},
                        okCode(ctx));
}

SimReply registerAccount(const RouteContext& ctx)
{
    const QString tel = param(ctx, "tel");
    const QString password = ctx.request.param(QStringLiteral("password"));
    if (tel.isEmpty() || password.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请填写手机号、密码和验证码"));
    // Taken before the account is added, so a name clash is reported only to a caller whose code
    // was right.
    if (!takeCode(ctx, QStringLiteral("register")))
        return wrongCode();
    // Without a "username" the phone number itself becomes the account name.
    const QString name = param(ctx, "username").isEmpty() ? tel : param(ctx, "username");
    QString error;
    if (!ctx.state.accounts.add(Role::Customer, name, password, &error, tel))
        return SimReply::fail(Code::AccountExists, QStringLiteral("该账号已存在"));
    QJsonObject data{{"username", name}};
    // The lookup is dereferenced unchecked, which relies on add having just succeeded for the same
    // role and name.
    if (ctx.state.sms.registerGivesToken)
        data.insert("token", ctx.state.sessions.open(*ctx.state.accounts.find(Role::Customer, name)));
    return SimReply::ok(data, 200);
}

SimReply resetPassword(const RouteContext& ctx)
{
    const Account* account = ctx.state.accounts.findByMobile(Role::Customer, param(ctx, "tel"));
    const QString password = ctx.request.param(QStringLiteral("password"));
    if (!account)
        return notRegistered();
    // An empty password is refused before takeCode, so the stored code is not touched by an
    // incomplete form.
    if (password.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请填写手机号、新密码和验证码"));
    if (!takeCode(ctx, QStringLiteral("forget")))
        return wrongCode();
    // The password is set by account name, since the number only served to find the account.
    ctx.state.accounts.setPassword(Role::Customer, account->name, password);
    return SimReply::ok(QJsonValue::Null, 200);
}

SimReply inspectCodes(const RouteContext& ctx)
{
    return SimReply::ok(ctx.state.sms.toJson());
}

SimReply configureReplies(const RouteContext& ctx)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
    QString error;
    if (!doc.isObject())
        return SimReply::fail(Code::BadRequest, QStringLiteral("SMS settings must be a JSON object"), 400);
    if (!ctx.state.sms.configure(doc.object(), &error))
        return SimReply::fail(Code::BadRequest, error, 400);
    return SimReply::ok(QJsonValue::Null);
}

}  // namespace

void addSmsRoutes(Router& router)
{
    router.add("GET", backendPath("auth/code"), Access::Open, captchaId);
    router.add("POST", backendPath("mobile/getPhoneCode"), Access::Open, sendCode);
    router.add("POST", backendPath("api/smslogin"), Access::Open, smsLogin);
    router.add("POST", backendPath("user/register"), Access::Open, registerAccount);
    router.add("POST", backendPath("forget"), Access::Open, resetPassword);
    router.add("GET", "/__sim/sms", Access::Open, inspectCodes);
    router.add("POST", "/__sim/sms", Access::Open, configureReplies);
}

}  // namespace kvsim
