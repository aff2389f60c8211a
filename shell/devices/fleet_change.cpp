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
    if (busy)
        setBusy(true);
    QNetworkReply* reply = send();
    onSessionReply(reply, [this, reply, busy, fallback, failure, succeeded] {
        if (busy)
            setBusy(false);
        const ApiResult result = judgeReply(reply, fallback);
        const QJsonObject& json = result.json;
        if (result.ok) {
            succeeded(json);
            return;
        }
        const QString msg = jsonToString(json.value(QStringLiteral("msg")));
        const QString data = jsonToString(json.value(QStringLiteral("data")));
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
