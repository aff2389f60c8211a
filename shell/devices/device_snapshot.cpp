#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/snapshot_rules.h"
#include "platform/sys/reveal_file.h"
#include "platform/sys/save_whole.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QNetworkReply>

void AppController::snapshotDevice(const QString& sbid)
{
    const QString s = sbid.trimmed();
    if (s.isEmpty()) {
        showToast(QStringLiteral("无设备"));
        return;
    }
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    if (!thumbGatewayBase.isEmpty()) {
        startSnapshotCapture(s);
        return;
    }
    // Unlike the tiles' configuration, this one carries the session token.
    QNetworkReply* reply = getJson(streamConfigPath(), QUrlQuery(), true);
    onSessionReply(reply, [this, reply, s] {
        if (reply->error() == QNetworkReply::NoError) {
            const QString base = gatewayBaseOf(replyObject(reply->readAll()).value(QStringLiteral("data")).toObject());
            if (!base.isEmpty())
                thumbGatewayBase = base;
        }
        startSnapshotCapture(s);
    });
}

void AppController::startSnapshotCapture(const QString& sbid)
{
    if (thumbGatewayBase.isEmpty()) {
        showToast(QStringLiteral("截图网关未配置"));
        return;
    }
    setBusy(true);
    setStatusText(QStringLiteral("正在截图 · #%1").arg(sbid));
    // Its own signing at full scale: the tiles' cache and their one-request-per-key rule stay out of it.
    QUrlQuery form;
    addFormField(form, QStringLiteral("sbid"), sbid);
    addFormField(form, QStringLiteral("scale"), QStringLiteral("100"));
    QNetworkReply* reply = postForm(m_apiBase, signPath(QStringLiteral("thumb.sign")), form, true);
    onSessionReply(reply, [this, reply, sbid] {
        const ApiResult result = judgeReply(reply, QString());
        const QString url =
            result.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString();
        if (!result.ok || url.isEmpty()) {
            setBusy(false);
            const QString msg = jsonToString(result.json.value(QStringLiteral("msg")));
            showToast(msg.isEmpty() ? QStringLiteral("截图接口失败") : msg);
            return;
        }
        fetchSnapshotPicture(sbid, snapshotPictureUrl(thumbGatewayBase, url));
    });
}

void AppController::fetchSnapshotPicture(const QString& sbid, const QString& url)
{
    // The signed URL is its own authorisation: no client headers and no token go to the gateway.
    QNetworkReply* reply = getBare(url, "image/jpeg");
    onSessionReply(reply, [this, reply, sbid] {
        setBusy(false);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        const QString mark = QString::fromLatin1(reply->rawHeader("X-Snapshot-Status")).toLower();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            showToast(QStringLiteral("截图请求失败（%1）").arg(status));
            return;
        }
        if (mark == QLatin1String("placeholder") || !hasJpegFrame(body)) {
            showToast(QStringLiteral("截图接口没有返回画面"));
            return;
        }
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/截图");
        QDir().mkpath(folder);  // a folder that cannot be made shows as a failed write
        const QString path = folder + u'/' + snapshotFileName(sbid, QDateTime::currentDateTime());
        // Whole or not at all: an earlier picture of the same second survives a failed write.
        if (!kv::sys::saveWhole(path.toStdString(), {body.constData(), std::size_t(body.size())})) {
            showToast(QStringLiteral("截图写入失败"));
            return;
        }
        showToast(QStringLiteral("已保存到安装目录「截图」"));
        setStatusText(path);
        if (!kv::sys::revealFile(QDir::toNativeSeparators(path).toStdString()))
            qWarning().noquote() << "cannot show the snapshot in the file manager:" << path;
    });
}
