/*
 * Plays the desk's side of each conversation without a timer. Every public method first goes
 * through conversation(), which creates the account's conversation with a greeting on first use
 * and then appends the answers due by the caller's nowMs. A customer message only queues a due
 * time, which a later call turns into an answer. Ids are handed out in append(), so they rise by
 * one from 1 in message order.
 */
#include "state/support_desk.h"

#include "state/png_bytes.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

namespace kvsim {

namespace {

QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The hue moves 47 degrees per serial, so that neighbouring pictures differ in colour: serial 8
// gives 376 % 360 = 16.
QByteArray deskPicture(int serial)
{
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((serial * 47) % 360, 90, 230));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("desk %1").arg(serial));
    painter.end();
    return pngBytes(image);
}

}  // namespace

QJsonObject DeskMessage::toJson() const
{
    return QJsonObject{{"id", id},     {"fromRole", fromRole}, {"fromName", fromName},       {"kind", kind},
                       {"body", body}, {"fileName", fileName}, {"hasFile", !file.isEmpty()}, {"createdAt", createdAt}};
}

SupportDesk::Conversation& SupportDesk::conversation(const QString& account, qint64 nowMs)
{
    auto [it, fresh] = m_byAccount.try_emplace(account);
    Conversation& c = it->second;
    if (fresh) {
        DeskMessage greeting = deskMessage(c, QStringLiteral("text"));
        greeting.body = QStringLiteral("您好，这里是本租户值班，有问题请留言。");
        greeting.createdAt = timeText(nowMs);
        append(c, greeting);
    }
    // Due times are queued in call order, so as long as nowMs does not run backwards the front is
    // the earliest and the loop can stop at the first one still to come. Answers carry the time of
    // this call, not their due time.
    while (!c.answersDue.empty() && c.answersDue.front() <= nowMs) {
        c.answersDue.pop_front();
        // Counted before the kind is chosen: answers 3, 6 and 9 are pictures, 5 and 10 are files,
        // and 15 is a picture because the test for three comes first.
        ++c.answered;
        // Every third answer brings a picture, every fifth a text file.
        const QString kind = c.answered % 3 == 0 ? QStringLiteral("image")
            : c.answered % 5 == 0                ? QStringLiteral("file")
                                                 : QStringLiteral("text");
        DeskMessage answer = deskMessage(c, kind);
        answer.createdAt = timeText(nowMs);
        append(c, answer);
    }
    return c;
}

// The returned reference leads into the vector and goes stale when the conversation gets its next
// message.
const DeskMessage& SupportDesk::append(Conversation& c, DeskMessage message)
{
    message.id = c.nextId++;
    c.messages.push_back(std::move(message));
    return c.messages.back();
}

// Reads nextId without using it up, so the number in the text or file name equals the id that
// append() gives next. Append the result before making another; createdAt is left to the caller.
DeskMessage SupportDesk::deskMessage(Conversation& c, const QString& kind) const
{
    DeskMessage m;
    m.fromRole = QStringLiteral("agent");
    m.fromName = QStringLiteral("值班");
    m.kind = kind;
    if (kind == QLatin1String("image")) {
        m.fileName = QStringLiteral("desk-%1.png").arg(c.nextId);
        m.file = deskPicture(int(c.nextId));
        m.fileType = "image/png";
        m.body = m.fileName;
    } else if (kind == QLatin1String("file")) {
        m.fileName = QStringLiteral("desk-note-%1.txt").arg(c.nextId);
        m.file = QStringLiteral("值班记录 %1\n").arg(c.nextId).toUtf8();
        m.fileType = "text/plain; charset=utf-8";
        m.body = m.fileName;
    } else {
        m.body = QStringLiteral("收到，值班正在处理（%1）。").arg(c.nextId);
    }
    return m;
}

std::vector<DeskMessage> SupportDesk::after(const QString& account, qint64 afterId, qint64 nowMs)
{
    std::vector<DeskMessage> out;
    for (const DeskMessage& m : conversation(account, nowMs).messages) {
        if (m.id > afterId)
            out.push_back(m);
    }
    return out;
}

const DeskMessage& SupportDesk::postCustomer(const QString& account, DeskMessage message, qint64 nowMs)
{
    // Must come first: answers already due then stand before the new message.
    Conversation& c = conversation(account, nowMs);
    message.fromRole = QStringLiteral("user");
    message.fromName = account;
    message.createdAt = timeText(nowMs);
    // A message posted at 5000 is answered by the first call with nowMs of 6200 or more.
    c.answersDue.push_back(nowMs + kAnswerDelayMs);
    return append(c, std::move(message));
}

const DeskMessage& SupportDesk::writeDesk(const QString& account, const QString& kind, qint64 nowMs)
{
    Conversation& c = conversation(account, nowMs);
    DeskMessage m = deskMessage(c, kind);
    m.createdAt = timeText(nowMs);
    return append(c, std::move(m));
}

const DeskMessage* SupportDesk::attachment(const QString& account, qint64 id, qint64 nowMs)
{
    for (const DeskMessage& m : conversation(account, nowMs).messages) {
        if (m.id == id)
            return m.file.isEmpty() ? nullptr : &m;
    }
    return nullptr;
}

}  // namespace kvsim
