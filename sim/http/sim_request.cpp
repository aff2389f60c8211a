/*
 * Copies the parts of the server's request into a plain value and answers lookups from that copy.
 * The headers are filled in before the content type is looked at, because it decides whether the
 * body is parsed as a form too.
 */
#include "http/sim_request.h"

#include <QHttpServerRequest>
#include <QUrl>

namespace kvsim {

namespace {

QString methodName(QHttpServerRequest::Method m)
{
    using M = QHttpServerRequest::Method;
    switch (m) {
    case M::Get:
        return QStringLiteral("GET");
    case M::Put:
        return QStringLiteral("PUT");
    case M::Delete:
        return QStringLiteral("DELETE");
    case M::Post:
        return QStringLiteral("POST");
    case M::Head:
        return QStringLiteral("HEAD");
    case M::Options:
        return QStringLiteral("OPTIONS");
    case M::Patch:
        return QStringLiteral("PATCH");
    case M::Connect:
        return QStringLiteral("CONNECT");
    case M::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

}  // namespace

QString backendName(Backend backend)
{
    return backend == Backend::Admin ? QStringLiteral("admin") : QStringLiteral("user");
}

SimRequest SimRequest::from(const QHttpServerRequest& request, Backend backend, quint16 port)
{
    SimRequest r;
    r.backend = backend;
    r.port = port;
    r.remote = request.remoteAddress().toString();
    r.method = methodName(request.method());
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyDecoded);
    // The query stays encoded until parseForm has split it; decoded earlier, an escaped '&' inside
    // a value would cut that value in two.
    r.query = parseForm(url.query(QUrl::FullyEncoded).toLatin1());
    for (const auto& h : request.headers()) {
        const QByteArray name = h.first.toLower();
        // A header sent more than once becomes one value: a and b give "a, b".
        auto it = r.headers.find(name);
        if (it == r.headers.end())
            r.headers.insert(name, h.second);
        else
            *it += ", " + h.second;
    }
    r.body = request.body();
    // A prefix test, so a type followed by "; charset=utf-8" still counts as a form.
    if (r.headers.value("content-type").toLower().startsWith("application/x-www-form-urlencoded"))
        r.form = parseForm(r.body);
    return r;
}

QString SimRequest::route() const
{
    static const QString prefix = QStringLiteral("/backend/");
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

QString SimRequest::header(const QByteArray& lowerName) const
{
    return QString::fromUtf8(headers.value(lowerName));
}

QString SimRequest::param(const QString& key) const
{
    // Tests for presence, not content: an empty form field still hides a query item of the same
    // name.
    return hasField(form, key) ? fieldValue(form, key) : fieldValue(query, key);
}

QString SimRequest::token() const
{
    const QString auth = header("authorization").trimmed();
    // The value is already trimmed, so a bare "Bearer" has lost its blank, fails this test and
    // falls through to the other two places.
    if (auth.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return auth.mid(7).trimmed();
    const QString plain = header("token").trimmed();
    return plain.isEmpty() ? fieldValue(query, QStringLiteral("token")) : plain;
}

}  // namespace kvsim
