/*
 * Turns each received request into a JSON entry with a sequence number and keeps the newest ones
 * in a queue. Field values pass through pairs(), which swaps secrets for digests before anything
 * is stored; of the body only its size and a summary of its parts remain.
 */
#include "state/request_log.h"

#include "http/multipart_form.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>

namespace kvsim {

namespace {

bool isSecretField(const QString& key)
{
    // Names match exactly, case included; a new secret field must be added here or its value is
    // stored as sent.
    static const QSet<QString> names{QStringLiteral("password"), QStringLiteral("oldpass"), QStringLiteral("newpass")};
    return names.contains(key);
}

QJsonArray pairs(const FieldList& fields)
{
    // An array of pairs keeps the order and repeated names, which a JSON object would lose.
    QJsonArray out;
    for (const auto& f : fields)
        out.append(QJsonArray{f.first, isSecretField(f.first) ? secretDigest(f.second) : f.second});
    return out;
}

// A filter names a whole path ("/backend/admin/login") or a business route ("admin/login").
bool matches(const QJsonObject& entry, const QString& filter)
{
    return filter.isEmpty() || entry.value("path").toString() == filter || entry.value("route").toString() == filter;
}

// Each part of a multipart body as the route sees it: name, fileName, contentType, size.
QJsonArray formParts(const SimRequest& request)
{
    QJsonArray out;
    const auto parts = parseMultipartForm(request.headers.value("content-type"), request.body);
    // A body that does not parse as multipart gives an empty list.
    for (const FormPart& part : parts.value_or(QList<FormPart>{}))
        out.append(QJsonObject{{"name", part.name},
                               {"fileName", part.fileName},
                               {"contentType", part.contentType},
                               {"size", qint64(part.body.size())}});
    return out;
}

}  // namespace

// No salt is added, so a test can compute the same digest from the text it sent.
QString secretDigest(const QString& secret)
{
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void RequestLog::record(const SimRequest& request)
{
    QJsonObject headers;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    m_entries.push_back(QJsonObject{
        {"seq", m_next++},
        {"atMs", QDateTime::currentMSecsSinceEpoch()},
        {"backend", backendName(request.backend)},
        {"port", int(request.port)},
        {"remote", request.remote},
        {"method", request.method},
        {"path", request.path},
        {"route", request.route()},
        {"query", pairs(request.query)},
        {"headers", headers},
        {"form", pairs(request.form)},
        {"bodySize", qint64(request.body.size())},
        {"parts", formParts(request)},
    });
    // One entry comes in per call, so dropping one is enough to hold the limit.
    if (m_entries.size() > kCapacity)
        m_entries.pop_front();
}

QJsonArray RequestLog::entries(qint64 since, const QString& path) const
{
    QJsonArray out;
    for (const QJsonObject& e : m_entries) {
        // The comparison is strict: passing the last number seen returns only newer entries, and 0
        // returns all that are kept, as numbering starts at 1.
        if (e.value("seq").toInteger() > since && matches(e, path))
            out.append(e);
    }
    return out;
}

void RequestLog::clear()
{
    m_entries.clear();
}

}  // namespace kvsim
