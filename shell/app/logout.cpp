#include "app/AppController.h"

#include <QTimer>

namespace {

constexpr int kViewerEndWaitMs = 800;

}  // namespace

void AppController::logout()
{
    // Replies still on their way belong to the session that ends here: they change nothing.
    ++m_sessionSerial;
    setBusy(false);

    // Support chat.
    if (csPollTimer)
        csPollTimer->stop();
    if (m_csOpen) {
        m_csOpen = false;
        emit csOpenChanged();
    }
    if (m_csLink != QLatin1String("idle")) {
        m_csLink = QStringLiteral("idle");
        emit csLinkChanged();
    }
    m_csMessages.clear();
    csLastId = 0;
    m_csPollAfter = 0;
    csPollInFlight = false;
    emit csMessagesChanged();
    // The send in flight belongs to this session; its reply will change nothing, so the next session's
    // first send must not wait for it.
    if (m_csBusy) {
        m_csBusy = false;
        emit csBusyChanged();
    }

    // Profile.
    m_nickname.clear();
    m_mobile.clear();
    avatarUrl.clear();

    // Thumbnails.
    thumbUrlCache.clear();
    pendingSignKeys.clear();
    emit profileChanged();
    thumbTimer->stop();
    thumbGatewayBase.clear();
    thumbScale = QStringLiteral("15");
    bumpThumbRev();

    // Cast viewers, one after the other over a copy: each one's finished handler, run during its
    // wait, removes it from castProcesses. A viewer's window cannot be closed from here, so it is killed.
    QList<std::pair<QString, QPointer<QProcess>>> snapshot;
    for (auto it = castProcesses.cbegin(); it != castProcesses.cend(); ++it)
        snapshot.append({it.key(), it.value()});
    for (const auto& [id, process] : snapshot) {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kViewerEndWaitMs);
        }
        devices.setCastOpen(id, false);
    }
    castProcesses.clear();
    // A viewer still starting, or a window already seen, would make the next session's openCast
    // answer "正在打开云机…" or raise a window that is gone.
    startingCasts.clear();
    seenCastWindows.clear();
    emit openCastCountChanged();

    const bool wasLoggedIn = loggedIn();
    token.clear();
    if (wasLoggedIn)
        emit loggedInChanged();
    devices.clear();
    forgetGroupLists();
    setGroupInfo(QString());
    if (m_demoMode) {
        m_demoMode = false;
        emit demoModeChanged();
    }

    // Commerce.
    m_catalog.clear();
    emit catalogChanged();
    setCommerceHint(QString());
    clearPayQr();
    m_redeemCards.clear();
    emit redeemCardsChanged();

    // Sync off, with the relay room; nothing goes to the viewers, which were just ended.
    endSync();

    // The next account on this machine must not see this one's packages and apps.
    m_pkgRows.clear();
    emit pkgRowsChanged();
    m_appRows.clear();
    appPickSbid.clear();
    emit appRowsChanged();

    m_currentPage = QStringLiteral("home");
    emit currentPageChanged();
    setStatusText(QString());
}
