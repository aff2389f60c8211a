#include "app/AppController.h"

#include "app/backend_bases.h"
#include "app/form_fields.h"
#include "app/login_token.h"
#include "app/reply_rule.h"

#include <QNetworkReply>
#include <QUrl>

namespace {

// An exact, case-sensitive match; requestSmsCode sends any other type to the user base.
bool isLoginCode(const QString& type)
{
    return type == QLatin1String("login") || type == QLatin1String("sms");
}

// The credential of a send-code reply: `data` itself as text, its `tel_uuid`, or a number in decimal.
QString smsCredential(const QJsonValue& data)
{
    if (data.isString())
        return data.toString();
    // A numeric tel_uuid works too: 42 becomes "42".
    if (data.isObject())
        return jsonToString(data.toObject().value(QStringLiteral("tel_uuid")));
    if (data.isDouble())
        return QString::number(jsonNumberToInt64(data.toDouble()));
    return {};
}

// A code issued by the built-in admin backend (or by the first loopback development base) signs in
// staff; any other base signs in a customer.
QString smsLoginRole(const QString& base)
{
    const QString adminHost = QUrl(builtInAdminBase()).host();
    // contains() is true for an empty text, so without the first test a missing host would turn
    // every base into a staff one.
    const bool staff = (!adminHost.isEmpty() && base.contains(adminHost)) || base.contains(QLatin1String(":60001"));
    return staff ? QStringLiteral("staff") : QStringLiteral("user");
}

}  // namespace

void AppController::setUsernameNotifying(const QString& name)
{
    m_username = name;
    emit usernameChanged();
}

// Starts the chain and returns at once; the outcome arrives later through toasts, smsTelUuid and
// smsBase. The length test counts characters, not digits.
void AppController::requestSmsCode(const QString& tel, const QString& type)
{
    const QString number = tel.trimmed();
    if (number.size() < 11) {
        showToast(QStringLiteral("请输入正确手机号"));
        return;
    }
    QString kind = type.trimmed();
    if (kind.isEmpty())
        kind = QStringLiteral("register");
    const bool forLogin = isLoginCode(kind);
    // A login code is asked from the staff base first. A later try at the user base is allowed
    // only while no custom base is in use and the advanced settings are closed.
    requestCaptchaId(number, kind, forLogin ? staffBase() : userBase(), forLogin && !customApi && !m_advancedOpen);
}

void AppController::requestCaptchaId(const QString& tel, const QString& type, const QString& base, bool fallbackAllowed)
{
    setBusy(true);
    QNetworkReply* reply = getBare(base + QStringLiteral("/auth/code"));
    connect(reply, &QNetworkReply::finished, this, [this, reply, tel, type, base, fallbackAllowed] {
        reply->deleteLater();
        const ApiResult result = judgeReply(reply, QString());
        QString captchaId = QStringLiteral("fixed");
        if (result.ok) {
            const QString uuid =
                jsonToString(result.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("uuid")));
            if (!uuid.isEmpty())
                captchaId = uuid;
        }
        sendSmsCodeRequest(tel, type, captchaId, base, fallbackAllowed);
    });
}

void AppController::sendSmsCodeRequest(const QString& tel, const QString& type, const QString& captchaId,
                                       const QString& base, bool fallbackAllowed)
{
    setBusy(true);
    QUrlQuery form;
    addFormField(form, QStringLiteral("tel"), tel);
    addFormField(form, QStringLiteral("type"), type);
    addFormField(form, QStringLiteral("uuid"), captchaId);
    addFormField(form, QStringLiteral("code"), QStringLiteral(KV_CAPTCHA_ANSWER));
    QNetworkReply* reply = postForm(base, QStringLiteral("mobile/getPhoneCode"), form, false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, tel, type, base, fallbackAllowed] {
        reply->deleteLater();
        const ApiResult result = judgeReply(reply, QString());
        const QJsonObject& json = result.json;
        if (result.ok) {
            setBusy(false);
            // A reply without a credential keeps the one from before: it is only ever replaced.
            const QString credential = smsCredential(json.value(QStringLiteral("data")));
            if (credential.isEmpty()) {
                showToast(QStringLiteral("未拿到短信凭证"));
                return;
            }
            smsTelUuid = credential;
            smsBase = base;
            showToast(QStringLiteral("验证码已发送"));
            return;
        }
        const QString message = jsonToString(json.value(QStringLiteral("msg")));
        if (fallbackAllowed && message.contains(QStringLiteral("未绑定"))) {
            requestCaptchaId(tel, type, userBase(), false);
            return;
        }
        setBusy(false);
        showToast(message.isEmpty() ? QStringLiteral("验证码发送失败") : message);
    });
}

// The caller does not choose a role; it follows from the base that issued the code, through
// smsLoginRole.
void AppController::loginWithSms(const QString& tel, const QString& telCode)
{
    const QString number = tel.trimmed();
    const QString code = telCode.trimmed();
    if (number.size() < 11 || code.isEmpty()) {
        setStatusText(QStringLiteral("填写手机号和验证码"));
        return;
    }
    if (smsTelUuid.isEmpty()) {
        setStatusText(QStringLiteral("请先获取验证码"));
        return;
    }
    // After a repeat this is the user base, even though the request began at the staff base.
    const QString base = smsBase.isEmpty() ? userBase() : smsBase;
    // Set before sending, because applyLoginSession stores m_username as the login name.
    setUsernameNotifying(number);
    // If the advanced settings stay closed, applyLoginSession then removes a stored login/api.
    if (!m_advancedOpen)
        customApi = false;
    setBusy(true);
    setStatusText(QStringLiteral("登录中…"));
    QUrlQuery form;
    addFormField(form, QStringLiteral("tel"), number);
    addFormField(form, QStringLiteral("tel_uuid"), smsTelUuid);
    addFormField(form, QStringLiteral("tel_code"), code);
    QNetworkReply* reply = postForm(base, QStringLiteral("api/smslogin"), form, false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, base] {
        reply->deleteLater();
        const QJsonObject json = replyObject(reply->readAll());
        if (loginStoppedForUpdate(json))
            return;
        const bool transferFailed = reply->error() != QNetworkReply::NoError;
        QString sessionToken;
        QString error;
        // A failed transfer skips parseLoginToken and leaves error empty; showLoginFailure then
        // uses its own network text.
        if (transferFailed || !parseLoginToken(json, &sessionToken, &error)) {
            showLoginFailure(transferFailed, error);
            return;
        }
        applyLoginSession(smsLoginRole(base), base, sessionToken);
    });
}

void AppController::registerAccount(const QString& tel, const QString& password, const QString& telCode)
{
    const QString number = tel.trimmed();
    const QString code = telCode.trimmed();
    if (number.size() < 11 || password.isEmpty() || code.isEmpty()) {
        showToast(QStringLiteral("请填写手机号、密码和验证码"));
        return;
    }
    if (smsTelUuid.isEmpty()) {
        showToast(QStringLiteral("请先获取验证码"));
        return;
    }
    setBusy(true);
    const QString base = userBase();
    QUrlQuery form;
    addFormField(form, QStringLiteral("tel"), number);
    addFormField(form, QStringLiteral("username"), number);
    addFormField(form, QStringLiteral("password"), password);
    addFormField(form, QStringLiteral("tel_code"), code);
    addFormField(form, QStringLiteral("tel_uuid"), smsTelUuid);
    addFormField(form, QStringLiteral("register_orgin"), QStringLiteral("1"));
    QNetworkReply* reply = postForm(base, QStringLiteral("user/register"), form, false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, number, base] {
        reply->deleteLater();
        const ApiResult result = judgeReply(reply, QString());
        const QJsonObject& json = result.json;
        if (!result.ok) {
            setBusy(false);
            const QString message = jsonToString(json.value(QStringLiteral("msg")));
            showToast(message.isEmpty() ? QStringLiteral("注册失败") : message);
            return;
        }
        QString sessionToken;
        if (!parseLoginToken(json, &sessionToken) || sessionToken.isEmpty()) {
            setBusy(false);
            setUsernameNotifying(number);
            showToast(QStringLiteral("注册成功，请登录"));
            return;
        }
        const QString name =
            jsonToString(json.value(QStringLiteral("data")).toObject().value(QStringLiteral("username")));
        setUsernameNotifying(name.isEmpty() ? number : name);
        applyLoginSession(QStringLiteral("user"), base, sessionToken);
        showToast(QStringLiteral("注册成功"));
    });
}

void AppController::resetPassword(const QString& tel, const QString& password, const QString& telCode)
{
    const QString number = tel.trimmed();
    const QString code = telCode.trimmed();
    if (number.size() < 11 || password.isEmpty() || code.isEmpty()) {
        showToast(QStringLiteral("请填写手机号、新密码和验证码"));
        return;
    }
    if (smsTelUuid.isEmpty()) {
        showToast(QStringLiteral("请先获取验证码"));
        return;
    }
    setBusy(true);
    QUrlQuery form;
    addFormField(form, QStringLiteral("tel"), number);
    addFormField(form, QStringLiteral("username"), number);
    addFormField(form, QStringLiteral("password"), password);
    addFormField(form, QStringLiteral("tel_code"), code);
    addFormField(form, QStringLiteral("tel_uuid"), smsTelUuid);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("forget"), form, false);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const ApiResult result = judgeReply(reply, QString());
        setBusy(false);
        if (result.ok) {
            showToast(QStringLiteral("密码已重置，请登录"));
            return;
        }
        const QString message = jsonToString(result.json.value(QStringLiteral("msg")));
        showToast(message.isEmpty() ? QStringLiteral("重置失败") : message);
    });
}
