/*
 * Carries the chat between a customer and the support desk. Customer messages, typed or uploaded,
 * are built as a DeskMessage and stored by postCustomer, and poll returns those after the id the
 * client names. Messages are kept per account, and the customer handlers take the account from the
 * session and not from the request. The desk is handed the current time with each call.
 */
#include "routes/support_routes.h"

#include "http/multipart_form.h"

#include <QDateTime>
#include <QJsonArray>

namespace kvsim {

namespace {

constexpr qint64 kAttachmentLimit = 5242880;
// Compared with QString::size(), which counts UTF-16 units, so an emoji usually takes two or more.
constexpr int kTextLimit = 2000;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

SimReply poll(const RouteContext& ctx)
{
    // Starts as true because an empty "after_id" skips the conversion and means 0, from the
    // beginning. "abc" fails the conversion and "-1" fails the range check.
    bool ok = true;
    const QString text = ctx.request.param(QStringLiteral("after_id")).trimmed();
    const qint64 afterId = text.isEmpty() ? 0 : text.toLongLong(&ok);
    if (!ok || afterId < 0)
        return SimReply::fail(Code::BadRequest, QStringLiteral("after_id 无效"));
    QJsonArray messages;
    for (const DeskMessage& m : ctx.state.desk.after(ctx.session->account, afterId, now()))
        messages.append(m.toJson());
    return SimReply::ok(QJsonObject{{"messages", messages}});
}

SimReply send(const RouteContext& ctx)
{
    const QString body = ctx.request.param(QStringLiteral("body")).trimmed();
    if (body.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("消息不能为空"));
    // The length is measured after trimming, so surrounding blanks do not count towards the limit.
    if (body.size() > kTextLimit)
        return SimReply::fail(Code::BadRequest, QStringLiteral("消息过长"));
    DeskMessage m;
    m.kind = QStringLiteral("text");
    m.body = body;
    return SimReply::ok(ctx.state.desk.postCustomer(ctx.session->account, std::move(m), now()).toJson());
}

// A picture or a .txt of 1 byte to 5 MiB in the one part "file".
SimReply upload(const RouteContext& ctx)
{
    const auto parts = parseMultipartForm(ctx.request.headers.value("content-type"), ctx.request.body);
    if (!parts)
        return SimReply::fail(Code::BadRequest, QStringLiteral("需要 multipart/form-data"));
    // Points into parts, which therefore has to stay alive until the message has been filled.
    const FormPart* file = nullptr;
    for (const FormPart& part : *parts) {
        // Parts with another name, and a "file" field sent without a file name, are skipped and
        // not refused.
        if (part.name == QLatin1String("file") && part.hasFileName) {
            if (file)
                return SimReply::fail(Code::BadRequest, QStringLiteral("只能上传一个文件"));
            file = &part;
        }
    }
    if (!file || file->fileName.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("缺少文件"));
    // Exactly 5242880 bytes still pass; one more is refused.
    if (file->body.isEmpty() || file->body.size() > kAttachmentLimit)
        return SimReply::fail(Code::BadRequest, QStringLiteral("文件空或超过 5MB"));
    // The kind is decided by the end of the name, in any letter case: "Photo.JPEG" is a picture
    // and "notes.TXT" a text. The declared content type plays no part in this.
    const QString lower = file->fileName.toLower();
    const bool text = lower.endsWith(QLatin1String(".txt"));
    static const char* const pictures[] = {".png", ".jpg", ".jpeg", ".gif", ".webp"};
    const bool picture = std::any_of(std::begin(pictures), std::end(pictures),
                                     [&lower](const char* s) { return lower.endsWith(QLatin1String(s)); });
    if (!text && !picture)
        return SimReply::fail(Code::BadRequest, QStringLiteral("只允许图片或 txt"));
    DeskMessage m;
    m.kind = text ? QStringLiteral("file") : QStringLiteral("image");
    // The file name doubles as the message text, so the message has a body like a typed one.
    m.body = file->fileName;
    m.fileName = file->fileName;
    m.file = file->body;
    // The type is kept because attachment sends it back with the bytes; the fallback covers a part
    // that declared none.
    m.fileType = file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType.toUtf8();
    return SimReply::ok(ctx.state.desk.postCustomer(ctx.session->account, std::move(m), now()).toJson());
}

// Looks up by account as well as id, so the desk can tell whose attachment is wanted. A missing or
// non-numeric id is looked up as 0.
SimReply attachment(const RouteContext& ctx)
{
    const qint64 id = fieldValue(ctx.request.query, QStringLiteral("id")).toLongLong();
    const DeskMessage* m = ctx.state.desk.attachment(ctx.session->account, id, now());
    if (!m)
        return SimReply::fail(Code::NotFound, QStringLiteral("附件不存在"));
    return SimReply::file(m->file, m->fileType);
}

// Has no customer session to go by, so the account comes from the request and must name an
// existing customer.
SimReply deskWrite(const RouteContext& ctx)
{
    const QString account = ctx.request.param(QStringLiteral("account"));
    const QString kind = ctx.request.param(QStringLiteral("kind"));
    if (!ctx.state.accounts.find(Role::Customer, account))
        return SimReply::fail(Code::NotFound, QStringLiteral("no such customer"), 400);
    // These are the same three kinds that send and upload produce.
    if (kind != QLatin1String("text") && kind != QLatin1String("image") && kind != QLatin1String("file"))
        return SimReply::fail(Code::BadRequest, QStringLiteral("kind must be text, image or file"), 400);
    return SimReply::ok(ctx.state.desk.writeDesk(account, kind, now()).toJson());
}

}  // namespace

void addSupportRoutes(Router& router)
{
    router.add("POST", backendPath("cs/poll"), Access::Customer, poll);
    router.add("POST", backendPath("cs/send"), Access::Customer, send);
    router.add("POST", backendPath("cs/upload"), Access::Customer, upload);
    router.add("GET", backendPath("cs/file"), Access::Customer, attachment);
    router.add("POST", "/__sim/cs_write", Access::Open, deskWrite);
}

}  // namespace kvsim
