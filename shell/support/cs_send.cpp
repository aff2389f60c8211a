/*
 * Sends text and attachments, one request at a time. Picked files and typed local paths both go
 * through sendCsFile, while other text is posted by sendCsText. Each raises m_csBusy before
 * posting and leaves it to finishCsSend to lower it, so a send tried in between is dropped without
 * a message. A demo session gets an echo in place of a request.
 */
#include "app/AppController.h"

#include "app/file_chooser.h"
#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "app/upload_file.h"
#include "support/cs_attachment.h"

#include <QFileInfo>
#include <QNetworkReply>

void AppController::sendCsText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    // This comes before the session checks because sendCsFile makes its own.
    if (const QString path = csLocalPath(t); isCsTypedAttachment(path)) {
        sendCsFile(path);
        return;
    }
    if (token.isEmpty()) {
        showToast(QStringLiteral("请先登录"));
        return;
    }
    if (isDemoSession()) {
        appendCsEcho(QStringLiteral("text"), t, QString(), false);
        return;
    }
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("仅个人账号可发消息"));
        return;
    }
    if (m_csBusy)
        return;
    // Once this is set, the reply must reach finishCsSend, or later sends stay blocked.
    m_csBusy = true;
    emit csBusyChanged();
    QUrlQuery query;
    addFormField(query, QStringLiteral("body"), t);
    QNetworkReply* reply = postForm(m_apiBase, QStringLiteral("cs/send"), query, true);
    onSessionReply(reply, [this, reply] { finishCsSend(reply, QStringLiteral("发送失败")); });
}

void AppController::sendCsFile(const QString& path)
{
    const QString p = csLocalPath(path);
    // Existence is tested before type, so a missing "a.exe" is reported as missing, not as a
    // forbidden type.
    if (p.isEmpty() || !QFileInfo(p).isFile()) {
        showToast(QStringLiteral("文件不存在"));
        return;
    }
    if (!isCsAttachmentType(p)) {
        showToast(QStringLiteral("只允许图片或 txt"));
        return;
    }
    if (token.isEmpty()) {
        showToast(QStringLiteral("请先登录"));
        return;
    }
    // Reading comes before the demo branch, so a demo session also refuses unreadable, empty or
    // oversized files.
    const UploadFile file = readUploadFile(p, kCsAttachmentLimit);
    if (file.status == UploadFile::Status::CannotOpen) {
        showToast(QStringLiteral("无法读取文件"));
        return;
    }
    if (file.status == UploadFile::Status::EmptyOrTooLarge) {
        showToast(QStringLiteral("文件空或超过 5MB"));
        return;
    }
    QString name = QFileInfo(p).fileName();
    if (name.isEmpty())
        name = QStringLiteral("attach.bin");
    if (isDemoSession()) {
        // "notes.TXT" is echoed as a file and "photo.png" as an image.
        const bool text = name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
        appendCsEcho(text ? QStringLiteral("file") : QStringLiteral("image"), name, name, true);
        return;
    }
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("仅个人账号可发附件"));
        return;
    }
    if (m_csBusy)
        return;
    m_csBusy = true;
    emit csBusyChanged();
    QNetworkReply* reply =
        postMultipart(QStringLiteral("/cs/upload"), QUrlQuery(), name, uploadMimeType(p), file.bytes);
    onSessionReply(reply, [this, reply] { finishCsSend(reply, QStringLiteral("上传失败")); });
}

void AppController::finishCsSend(QNetworkReply* reply, const QString& fallback)
{
    // Lowered before the reply is judged, so a failed send does not block the next one.
    m_csBusy = false;
    emit csBusyChanged();
    const ApiResult result = judgeReply(reply, fallback);
    if (!result.ok) {
        showToast(result.error);
        setCsLink(QStringLiteral("drop"));
        return;
    }
    setCsLink(QStringLiteral("live"));
    // A reply that carries the message as an object is appended directly; without one, a poll has
    // to bring it in.
    const QJsonValue data = result.json.value(QStringLiteral("data"));
    if (data.isObject())
        appendCsMessage(data.toObject());
    else
        pollCs(false);
}

void AppController::pickCsFile()
{
    if (m_role != QLatin1String("user") && !isDemoSession()) {
        showToast(QStringLiteral("仅个人账号可发附件"));
        return;
    }
    const QString path = chooseOpenFile(QStringLiteral("选择图片或 txt"),
                                        QStringLiteral("图片/文本 (*.png *.jpg *.jpeg *.gif *.webp *.txt)"));
    // An empty path means nothing was chosen; passed on, it would be reported as a missing file.
    if (!path.isEmpty())
        sendCsFile(path);
}
