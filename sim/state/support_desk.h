#pragma once
// The support desk: one conversation per customer account. The desk answers each customer message
// after a short delay, now and then with a picture or a text file; tests make it write at once.
// Answers fall due lazily: whoever reads a conversation first delivers those whose time has come.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <deque>
#include <unordered_map>
#include <vector>

namespace kvsim {

struct DeskMessage {
    qint64 id = 0;
    QString fromRole;  // "user" for the customer, "agent" for the desk
    QString fromName;
    QString kind;  // "text", "image" or "file"
    QString body;
    QString fileName;
    QByteArray file;  // the attachment, empty for text
    QByteArray fileType;
    QString createdAt;

    QJsonObject toJson() const;  // without the file's bytes
};

class SupportDesk {
public:
    static constexpr qint64 kAnswerDelayMs = 1200;

    // The conversation's messages with an id above afterId, oldest first.
    std::vector<DeskMessage> after(const QString& account, qint64 afterId, qint64 nowMs);
    // Stores a customer message (with its attachment, if any) and schedules the desk's answer.
    const DeskMessage& postCustomer(const QString& account, DeskMessage message, qint64 nowMs);
    // The desk writes one message of kind "text", "image" or "file" now.
    const DeskMessage& writeDesk(const QString& account, const QString& kind, qint64 nowMs);
    // The message id of account's conversation when it has an attachment; nullptr otherwise.
    const DeskMessage* attachment(const QString& account, qint64 id, qint64 nowMs);

private:
    struct Conversation {
        std::vector<DeskMessage> messages;
        std::deque<qint64> answersDue;  // times in ms
        qint64 nextId = 1;
        int answered = 0;
    };
    Conversation& conversation(const QString& account, qint64 nowMs);
    const DeskMessage& append(Conversation& c, DeskMessage message);
    DeskMessage deskMessage(Conversation& c, const QString& kind) const;

    std::unordered_map<QString, Conversation> m_byAccount;
};

}  // namespace kvsim
