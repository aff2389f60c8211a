/*
 * Signs in with account and password, keeps the resulting session and stores the login settings.
 * login checks the input and settles the base, then sendLoginRequest tries the staff path and, if
 * that fails, the user path. A token leads to applyLoginSession, which the SMS login and
 * registration also use; a second failure goes to showLoginFailure. The busy state set in login
 * stays on across both tries until the flow ends.
 */
#include "app/AppController.h"

#include "app/backend_bases.h"
#include "app/form_fields.h"
#include "app/login_token.h"
#include "app/reply_rule.h"
#include "core/data_paths.h"
#include "core/saved_password.h"

#include <QNetworkReply>
#include <QSettings>

void AppController::login(const QString& password)
{
    if (m_forceUpdate) {
        setStatusText(QStringLiteral("请更新客户端"));
        return;
    }
    // Only this check trims the name; it is sent as typed.
    if (m_username.trimmed().isEmpty() || password.isEmpty()) {
        setStatusText(QStringLiteral("请输入账号和密码"));
        return;
    }
    // Held in memory even when it is not to be remembered; saveLoginSettings decides later whether
    // it reaches the file.
    m_savedPassword = password;
    emit savedPasswordChanged();
    if (!m_advancedOpen) {
        if (customApi)
            qInfo().noquote() << "login ignores the API base" << m_apiBase
                              << "(a custom base is used only while the advanced settings are open); signing in at the "
                                 "built-in bases";
        customApi = false;
    }
    setBusy(true);
    setStatusText(QStringLiteral("登录中…"));
    sendLoginRequest(password, false);
}

// A custom base serves both tries, so only the path changes there: first admin/login, then
// client/login. The role comes from the try that succeeds, not from the reply.
void AppController::sendLoginRequest(const QString& password, bool asUser)
{
    const QString base = customApi ? m_apiBase : (asUser ? builtInUserBase() : builtInAdminBase());
    const QString roleText = asUser ? QStringLiteral("user") : QStringLiteral("staff");
    const QString path = asUser ? QStringLiteral("client/login") : QStringLiteral("admin/login");
    QUrlQuery form;
    addFormField(form, QStringLiteral("account"), m_username);
    addFormField(form, QStringLiteral("username"), m_username);
    addFormField(form, QStringLiteral("password"), password);
    QNetworkReply* reply = postForm(base, path, form, false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, password, asUser, base, roleText] {
        reply->deleteLater();
        const QJsonObject json = replyObject(reply->readAll());
        if (loginStoppedForUpdate(json))
            return;
        const bool transferFailed = reply->error() != QNetworkReply::NoError;
        QString sessionToken;
        QString error;
        if (transferFailed || !parseLoginToken(json, &sessionToken, &error)) {
            // Whatever stopped the staff try, a network error included, leads to the user try. The
            // first error text is dropped, so only the second one is shown.
            if (!asUser) {
                sendLoginRequest(password, true);
                return;
            }
            showLoginFailure(transferFailed, error);
            return;
        }
        applyLoginSession(roleText, base, sessionToken);
    });
}

// Must run before the token is looked at, so that a client which has to update gets no session.
bool AppController::loginStoppedForUpdate(const QJsonObject& reply)
{
    handleForceUpdateReply(reply);
    if (!m_forceUpdate)
        return false;
    setBusy(false);
    setStatusText(QStringLiteral("请更新客户端"));
    return true;
}

void AppController::showLoginFailure(bool transferFailed, const QString& error)
{
    setBusy(false);
    if (transferFailed)
        setStatusText(QStringLiteral("登录失败，请检查账号或网络"));
    else
        setStatusText(error.isEmpty() ? QStringLiteral("账号或密码错误") : error);
}

// The order matters: logout clears the token, so it runs before the new one is set.
// refreshCapabilities reads role, base and token, so it follows all three.
void AppController::applyLoginSession(const QString& role, const QString& base, const QString& sessionToken)
{
    // A real session never runs on in demo mode, where some operations answer with made-up data.
    if (m_demoMode)
        logout();
    ++m_sessionSerial;
    m_role = role;
    m_apiBase = base;
    emit roleChanged();
    emit apiBaseChanged();
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("login/username"), m_username);
        // A built-in base is not stored, and a custom one left from an earlier login is removed.
        if (customApi || m_advancedOpen)
            settings.setValue(QStringLiteral("login/api"), m_apiBase);
        else
            settings.remove(QStringLiteral("login/api"));
    }
    saveLoginSettings();
    const bool wasLoggedIn = loggedIn();
    token = sessionToken;
    forgetGroupLists();
    // Signing in over a running session only swaps the token; the signal is for a real flip.
    if (wasLoggedIn != loggedIn())
        emit loggedInChanged();
    setBusy(false);
    setStatusText(QString());
    refreshCapabilities();
    refreshStreamConfig();
    refreshDevices();
    if (m_role == QLatin1String("user"))
        loadCatalog();
}

void AppController::saveLoginSettings()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("login/username"), m_username);
    settings.setValue(QStringLiteral("login/rememberPassword"), m_rememberPassword);
    // An empty text covers each reason not to store: remembering is off, there is no password, or
    // protection gave nothing.
    const QString protectedForm =
        m_rememberPassword && !m_savedPassword.isEmpty() ? protectSavedPassword(m_savedPassword) : QString();
    // Without protection available nothing is kept: the password is never written in clear.
    if (protectedForm.isEmpty())
        settings.remove(QStringLiteral("login/password"));
    else
        settings.setValue(QStringLiteral("login/password"), protectedForm);
}

// Switching on saves nothing yet; the next saveLoginSettings does. Switching off forgets the
// password at once, in memory and in the file.
void AppController::setRememberPassword(bool on)
{
    if (on == m_rememberPassword)
        return;
    m_rememberPassword = on;
    emit rememberPasswordChanged();
    if (on)
        return;
    m_savedPassword.clear();
    emit savedPasswordChanged();
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.remove(QStringLiteral("login/password"));
    settings.setValue(QStringLiteral("login/rememberPassword"), false);
}
