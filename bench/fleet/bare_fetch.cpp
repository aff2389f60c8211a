/*
 * Fetches a paged device list one request at a time, parses each reply and counts its rows.
 * start() resets the state and requests page 1; each reply then leads to the next request or to
 * finished(). Signals drive every step, so an event loop must run, and start() must not be called
 * again before finished(), since both fetches would share the page number and counts.
 */
#include "bare_fetch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int kPageSize = 200;
constexpr int kMaxPages = 50;

}  // namespace

BareFetch::BareFetch(QString apiBase, QString token)
    : m_apiBase(std::move(apiBase))
    , m_token(token.toUtf8())
{
}

void BareFetch::start()
{
    // Frees the pages of the previous fetch, so that cost falls inside a caller's timing of
    // start().
    m_documents.clear();
    m_elements = 0;
    m_page = 1;
    m_error.clear();
    m_running = true;
    fetchPage();
}

void BareFetch::fetchPage()
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("page"), QString::number(m_page));
    form.addQueryItem(QStringLiteral("pagesize"), QString::number(kPageSize));
    form.addQueryItem(QStringLiteral("limit"), QString::number(kPageSize));
    QNetworkRequest request(QUrl(m_apiBase + QStringLiteral("/ops.device.list.json")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("X-KV-Channel", "pc-win");
    request.setRawHeader("X-KV-Track", "website");
    request.setRawHeader("X-KV-Oem", "official");
    request.setRawHeader("X-KV-Version", KV_CLIENT_VERSION);
    request.setRawHeader("Authorization", "Bearer " + m_token);
    request.setRawHeader("token", m_token);
    QNetworkReply* reply = m_network.sendCustomRequest(request, "POST", form.toString(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { pageArrived(reply); });
}

void BareFetch::pageArrived(QNetworkReply* reply)
{
    // Deleted later because the reply is still emitting finished() at this point.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return fail(QStringLiteral("page %1: %2").arg(m_page).arg(reply->errorString()));
    QJsonParseError parseError{};
    m_documents.append(QJsonDocument::fromJson(reply->readAll(), &parseError));
    const QJsonObject root = m_documents.constLast().object();
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("page %1: %2").arg(m_page).arg(parseError.errorString()));
    const QJsonValue data = root.value(QLatin1String("data"));
    // The rows are either data itself or its list; any other shape gives an empty array, which
    // ends the fetch as a short page.
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value(QLatin1String("list")).toArray();
    m_elements += rows.size();
    const qint64 count = qint64(root.value(QLatin1String("count")).toDouble());
    // 450 rows end with the 50 of page 3; 400 rows end at page 2 if a count is reported, otherwise
    // at an empty page 3.
    if (rows.size() < kPageSize || (count > 0 && m_elements >= count) || m_page >= kMaxPages) {
        m_running = false;
        emit finished();
        return;
    }
    ++m_page;
    fetchPage();
}

void BareFetch::fail(const QString& error)
{
    m_error = error;
    m_running = false;
    emit finished();
}
