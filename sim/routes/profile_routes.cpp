/*
 * Handles a customer's own profile: reading it, changing nickname and password, and storing and
 * serving the avatar. The picture is uploaded in a session but fetched through a signed address
 * that needs none; the profile store both makes and checks that signature. Profile data and
 * account data live in separate stores, and the profile reply joins them by account name. A test
 * route changes the purchase flag and how long avatar addresses last.
 */
#include "routes/profile_routes.h"

#include "http/multipart_form.h"

#include <QDateTime>

namespace kvsim {

namespace {

// Both bounds are inclusive and count the bytes of the picture itself, not of the whole form.
constexpr qint64 kAvatarMin = 32;
constexpr qint64 kAvatarMax = 5242880;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The profile as "checklogin.json" and the upload answer it; the address under avatarKey, as the
// service's two answers name it differently.
QJsonObject profileJson(const RouteContext& ctx, const QString& avatarKey)
{
    const QString& account = ctx.session->account;
    const Profile& profile = ctx.state.profiles.of(account);
    // May be null, in which case the mobile number is sent as an empty string.
    const Account* record = ctx.state.accounts.find(Role::Customer, account);
    return QJsonObject{{"canBuyDevice", profile.canBuyDevice},
                       {"nickname", profile.nickname},
                       {"mobile", record ? record->mobile : QString()},
                       {avatarKey, ctx.state.profiles.signedAvatarPath(account, nowSeconds())}};
}

SimReply checkLogin(const RouteContext& ctx)
{
    return SimReply::ok(profileJson(ctx, QStringLiteral("avatar_url")));
}

SimReply setNickname(const RouteContext& ctx)
{
    const QString nickname = ctx.request.param(QStringLiteral("nickname")).trimmed();
    if (nickname.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("昵称不能为空"));
    // The size counts UTF-16 units after trimming, so a character outside the basic plane, such as
    // most emoji, counts as two.
    if (nickname.size() > 32)
        return SimReply::fail(Code::BadRequest, QStringLiteral("昵称过长"));
    // Assigned through the reference the store returns, so this changes the stored profile itself.
    ctx.state.profiles.of(ctx.session->account).nickname = nickname;
    return SimReply::ok(QJsonObject{{"nickname", nickname}});
}

SimReply setPassword(const RouteContext& ctx)
{
    // Passwords are taken exactly as sent, without trimming, as blanks can be part of them.
    const QString oldPass = ctx.request.param(QStringLiteral("oldpass"));
    const QString newPass = ctx.request.param(QStringLiteral("newpass"));
    const QString& account = ctx.session->account;
    // The old password is proved first, so a caller without it learns nothing about the new one
    // and changes nothing.
    if (!ctx.state.accounts.verify(Role::Customer, account, oldPass))
        return SimReply::fail(Code::WrongPassword, QStringLiteral("原密码错误"));
    // Six characters are enough, five are refused.
    if (newPass.size() < 6)
        return SimReply::fail(Code::BadRequest, QStringLiteral("新密码至少 6 位"));
    ctx.state.accounts.setPassword(Role::Customer, account, newPass);
    return SimReply::ok(QJsonObject{});
}

// One picture of 32 bytes to 5 MiB in the part "file".
SimReply uploadAvatar(const RouteContext& ctx)
{
    const auto parts = parseMultipartForm(ctx.request.headers.value("content-type"), ctx.request.body);
    if (!parts)
        return SimReply::fail(Code::BadRequest, QStringLiteral("需要 multipart/form-data"));
    // The loop does not stop at a match, so with several fitting parts the last one is used. The
    // pointer refers into parts, which must stay alive until the copy below.
    const FormPart* file = nullptr;
    for (const FormPart& part : *parts)
        if (part.name == QLatin1String("file") && part.hasFileName)
            file = &part;
    if (!file)
        return SimReply::fail(Code::BadRequest, QStringLiteral("缺少文件"));
    // The lower bound also turns away an empty file, with the same message as one that is too
    // large.
    if (file->body.size() < kAvatarMin || file->body.size() > kAvatarMax)
        return SimReply::fail(Code::BadRequest, QStringLiteral("图片大小需在 5MB 以内"));
    // This is the type the form part declares; it is stored and later sent with the picture.
    if (!file->contentType.startsWith(QLatin1String("image/")))
        return SimReply::fail(Code::BadRequest, QStringLiteral("只允许图片"));
    // All checks are done by now, so a refused upload keeps the former picture.
    Profile& profile = ctx.state.profiles.of(ctx.session->account);
    profile.avatar = file->body;
    profile.avatarType = file->contentType.toUtf8();
    // Raised before the reply is built, so the address in it is made from the updated profile.
    ++profile.avatarVersion;
    return SimReply::ok(profileJson(ctx, QStringLiteral("avatarUrl")));
}

// The signed picture: 403 once the signature's time has passed or when it is not ours.
SimReply avatar(const RouteContext& ctx)
{
    // Reads from the query only, since the signed address carries all its values there.
    const auto item = [&ctx](const char* key) { return fieldValue(ctx.request.query, QLatin1String(key)); };
    // The current time is passed in, and a null result covers a bad signature and an expired one
    // alike, so both get the same 403.
    const Profile* profile =
        ctx.state.profiles.openAvatar(item("u"), item("v"), item("exp"), item("sig"), nowSeconds());
    if (!profile)
        return SimReply::fail(Code::Forbidden, QStringLiteral("签名无效或已过期"), 403);
    // Sends the stored bytes under their stored type, not a JSON reply.
    return SimReply::file(profile->avatar, profile->avatarType);
}

SimReply simProfile(const RouteContext& ctx)
{
    const QString account = ctx.request.param(QStringLiteral("account"));
    // The account is optional: without it the purchase flag is left alone, and the address
    // lifetime can still be set or just read.
    if (!account.isEmpty()) {
        // Checked before the profile is touched, so a mistyped account is reported.
        if (!ctx.state.accounts.find(Role::Customer, account))
            return SimReply::fail(Code::NotFound, QStringLiteral("no such customer"), 400);
        // An absent value changes nothing; "0" clears the flag and any other text sets it, even
        // "false".
        const QString canBuy = ctx.request.param(QStringLiteral("canBuyDevice"));
        if (!canBuy.isEmpty())
            ctx.state.profiles.of(account).canBuyDevice = canBuy != QLatin1String("0");
    }
    const QString lifetime = ctx.request.param(QStringLiteral("avatarTtl"));
    if (!lifetime.isEmpty()) {
        bool ok = false;
        const qint64 seconds = lifetime.toLongLong(&ok);
        // Zero, negative and non-numeric values are refused, so the stored lifetime is at least
        // one second when set here.
        if (!ok || seconds < 1)
            return SimReply::fail(Code::BadRequest, QStringLiteral("avatarTtl must be a whole number from 1"), 400);
        // One lifetime is shared by all accounts, not only the one named in the request.
        ctx.state.profiles.avatarLifetime = seconds;
    }
    return SimReply::ok(QJsonObject{{"avatarTtl", ctx.state.profiles.avatarLifetime}});
}

}  // namespace

void addProfileRoutes(Router& router)
{
    router.add("POST", backendPath("checklogin.json"), Access::Customer, checkLogin);
    router.add("POST", backendPath("user/nickname.json"), Access::Customer, setNickname);
    router.add("POST", backendPath("user/pass.json"), Access::Customer, setPassword);
    router.add("POST", backendPath("user/profile.avatar.json"), Access::Customer, uploadAvatar);
    // Open because the signature in the query stands in for a session; the handler never reads
    // one.
    router.add("GET", backendPath("user/avatar"), Access::Open, avatar);
    router.add("POST", "/__sim/profile", Access::Open, simProfile);
}

}  // namespace kvsim
