/*
 * Builds the address of a message's attachment and fetches that attachment into the download
 * folder. The session checks, the target path and the request come first, and the rest happens in
 * the reply handler. The body is saved only once a network error, an empty body and a JSON error
 * envelope have been ruled out.
 */
#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "platform/sys/open_folder.h"
#include "platform/sys/save_whole.h"
#include "support/cs_attachment.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>

// The token rides in the query because images of the drawer are loaded without headers.
QString AppController::csFileUrl(qint64 msgId) const
{
    // downloadCsFile turns away bad ids and demo sessions itself, so an empty result there means a
    // missing token or base address, which it answers with a login prompt.
    if (msgId <= 0 || token.isEmpty() || m_apiBase.isEmpty() || isDemoSession())
        return {};
    QUrl url(m_apiBase + QStringLiteral("/cs/file"));
    QUrlQuery query;
    addFormField(query, QStringLiteral("id"), QString::number(msgId));
    addFormField(query, QStringLiteral("token"), token);
    // Strict mode takes the query as already percent-encoded and repairs nothing in it.
    url.setQuery(encodedQuery(query), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

void AppController::downloadCsFile(qint64 msgId, const QString& fileName)
{
    if (msgId <= 0) {
        showToast(QStringLiteral("无效附件"));
        return;
    }
    if (isDemoSession()) {
        showToast(QStringLiteral("演示模式无附件下载"));
        return;
    }
    const QString url = csFileUrl(msgId);
    if (url.isEmpty()) {
        showToast(QStringLiteral("请先登录"));
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(folder);
    const QString target = csDownloadTarget(folder, fileName, msgId);

    QNetworkRequest request{QUrl(url)};
    addClientHeaders(request, true);
    QNetworkReply* reply = networkManager->get(request);
    // The handler runs after this method has returned, so folder and target are captured by value.
    onSessionReply(reply, [this, reply, folder, target] {
        if (reply->error() != QNetworkReply::NoError) {
            showToast(QStringLiteral("下载失败"));
            return;
        }
        const QByteArray body = reply->readAll();
        if (body.isEmpty()) {
            showToast(QStringLiteral("空文件"));
            return;
        }
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
        // A refusal can arrive as JSON without a network error and would otherwise be saved as the
        // attachment. The '{' test catches it under another content type; a text file that merely
        // starts with '{' and has no "code" is still saved.
        if (type.contains(QLatin1String("json")) || body.startsWith('{')) {
            const QJsonObject json = replyObject(body);
            if (json.contains(QStringLiteral("code")) && envelopeCode(json) != 200) {
                showToast(apiErrorText(json, QStringLiteral("下载失败")));
                return;
            }
        }
        // Whole or not at all: a file that took the name meanwhile survives a failed write.
        if (!kv::sys::saveWhole(target.toStdString(), {body.constData(), std::size_t(body.size())})) {
            showToast(QStringLiteral("无法写入下载目录"));
            return;
        }
        showToast(QStringLiteral("已保存到下载：") + QFileInfo(target).fileName());
        // The file is already saved by now, so a folder that does not open is only logged.
        if (std::string error; !kv::sys::openFolder(folder.toStdString(), &error))
            qWarning().noquote() << "cannot open the downloads folder:" << QString::fromStdString(error);
    });
}
