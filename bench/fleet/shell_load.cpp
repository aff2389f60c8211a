#include "shell_load.h"

#include "event_wait.h"

namespace {

constexpr int kLoadTimeoutMs = 60000;
const QString kLoadedMark = QStringLiteral("台设备");
const QString kLoggingIn = QStringLiteral("登录中…");

}  // namespace

ShellLoad::ShellLoad(const QString& apiBase, const QString& user)
    : m_app(std::make_unique<AppController>())
{
    // The advanced switch keeps the given base at login, as a staff member's custom backend would.
    m_app->setAdvancedOpen(true);
    m_app->setApiBase(apiBase);
    m_app->setUsername(user);
}

bool ShellLoad::loaded()
{
    if (m_app->statusText().contains(kLoadedMark))
        return true;
    m_error = QStringLiteral("load ended with status \"%1\"").arg(m_app->statusText());
    return false;
}

std::optional<Span> ShellLoad::signIn(const QString& password)
{
    bool ended = false;
    const Span span = measure([&] {
        m_app->login(password);
        // The status goes "登录中…", then empty at the session, then "N 台设备" or a failure text.
        ended = runUntil(
            m_app.get(), &AppController::statusTextChanged,
            [&] {
                const QString status = m_app->statusText();
                return !m_app->busy() && !status.isEmpty() && status != kLoggingIn;
            },
            kLoadTimeoutMs);
    });
    if (!ended) {
        m_error = QStringLiteral("no end of the first load within %1 s").arg(kLoadTimeoutMs / 1000);
        return std::nullopt;
    }
    return loaded() ? std::optional<Span>(span) : std::nullopt;
}

std::optional<Span> ShellLoad::reload()
{
    // A reload of the same fleet leaves the status text as it was, so the end is busy turning false:
    // the handler that clears it goes on to fill the model and set the status before the loop leaves.
    bool ended = false;
    const Span span = measure([&] {
        m_app->refreshDevices();
        ended = runUntil(
            m_app.get(), &AppController::busyChanged, [&] { return !m_app->busy(); }, kLoadTimeoutMs);
    });
    if (!ended) {
        m_error = QStringLiteral("no end of the reload within %1 s").arg(kLoadTimeoutMs / 1000);
        return std::nullopt;
    }
    return loaded() ? std::optional<Span>(span) : std::nullopt;
}
