/*
 * Sends a change request and turns its reply into either a success call or an error toast; the
 * first overload only wraps the second with a success toast and a follow-up that is not run on
 * failure.
 */
#include "app/AppController.h"

#include "app/reply_rule.h"

#include <QNetworkReply>

void AppController::sendFleetChange(bool busy, const std::function<QNetworkReply*()>& send, const QString& success,
                                    const QString& fallback, ChangeFailure failure, std::function<void()> done)
{
    sendFleetChange(busy, send, fallback, failure, [this, success, done](const QJsonObject&) {
        showToast(success);
        done();
    });
}

void AppController::sendFleetChange(bool busy, const std::function<QNetworkReply*()>& send, const QString& fallback,
                                    ChangeFailure failure, std::function<void(const QJsonObject& reply)> succeeded)
{
    // send must return a reply, because the busy state is cleared only when that reply finishes.
    if (busy)
        setBusy(true);
    QNetworkReply* reply = send();
    connect(reply, &QNetworkReply::finished, this, [this, reply, busy, fallback, failure, succeeded] {
        reply->deleteLater();
        // Cleared before the success handler runs, so a busy change started from there keeps its
        // own busy state.
        if (busy)
            setBusy(false);
        // As everywhere in the shell, a body that is no JSON object is never taken for a success.
        QString parseError;
        const QJsonObject json = replyObject(reply->readAll(), &parseError);
        if (parseError.isEmpty() && isApiOk(json, reply)) {
            succeeded(json);
            return;
        }
        const QString msg = jsonToString(json.value(QStringLiteral("msg")));
        const QString data = jsonToString(json.value(QStringLiteral("data")));
        // With MsgAndData, a msg "Offline" and data "dev7" show as "Offline · dev7"; without a msg
        // the data is dropped and the fallback is shown.
        if (failure == ChangeFailure::ErrorText)
            showToast(apiErrorText(json, fallback));
        else if (msg.isEmpty())
            showToast(fallback);
        else if (failure == ChangeFailure::MsgAndData && !data.isEmpty())
            showToast(msg + QStringLiteral(" · ") + data);
        else
            showToast(msg);
    });
}
