/*
 * Builds the shell's HTTP requests and sends them through the shared network manager. The methods
 * return the running reply at once, and the caller connects to it, reads it and deletes it. The
 * form senders meet in sendForm, while getJson and postMultipart put their fields in the address.
 * Apart from getBare, which takes a complete address, they all add the client headers.
 */
#include "app/AppController.h"
#include "app/form_fields.h"
#include "app/upload_file.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// With auth set but no token yet, the request still goes out, just without the two token headers.
void AppController::addClientHeaders(QNetworkRequest& request, bool auth) const
{
    request.setRawHeader("X-KV-Channel", "pc-win");
    request.setRawHeader("X-KV-Track", "website");
    request.setRawHeader("X-KV-Oem", "official");
    request.setRawHeader("X-KV-Version", KV_CLIENT_VERSION);
    if (auth && !token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setRawHeader("token", token.toUtf8());
    }
}

// The token travels twice here, as a query field and in the headers. The path must come without a
// leading slash, because one is added.
QNetworkReply* AppController::getJson(const QString& path, const QUrlQuery& query, bool auth)
{
    QUrl url(m_apiBase + QLatin1Char('/') + path);
    QUrlQuery q = query;
    if (auth && !token.isEmpty())
        addFormField(q, QStringLiteral("token"), token);
    // The text is already percent-encoded; strict mode takes it as it stands instead of repairing
    // it.
    url.setQuery(encodedQuery(q), QUrl::StrictMode);
    QNetworkRequest request(url);
    addClientHeaders(request, auth);
    return networkManager->get(request);
}

QNetworkReply* AppController::getBare(const QString& url, const QByteArray& accept)
{
    QNetworkRequest request{QUrl(url)};
    if (!accept.isEmpty())
        request.setRawHeader("Accept", accept);
    return networkManager->get(request);
}

QNetworkReply* AppController::sendForm(const QByteArray& verb, const QString& base, const QString& path,
                                       const QUrlQuery& query, bool auth)
{
    QNetworkRequest request(QUrl(base + QLatin1Char('/') + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    addClientHeaders(request, auth);
    // Unlike in getJson, auth puts the token in the headers only, not among the fields.
    return networkManager->sendCustomRequest(request, verb, encodedQuery(query).toUtf8());
}

QNetworkReply* AppController::postForm(const QString& base, const QString& path, const QUrlQuery& query, bool auth)
{
    return sendForm("POST", base, path, query, auth);
}

QNetworkReply* AppController::putForm(const QString& path, const QUrlQuery& query, bool auth)
{
    return sendForm("PUT", m_apiBase, path, query, auth);
}

// Unlike in getJson, the path must bring its own leading slash, and the token field goes first
// even when the token is empty.
QNetworkReply* AppController::postMultipart(const QString& path, const QUrlQuery& query, const QString& fileName,
                                            const QString& mimeType, const QByteArray& content)
{
    QUrlQuery first;
    addFormField(first, QStringLiteral("token"), token);
    QString text = encodedQuery(first);
    if (!query.isEmpty())
        text += QLatin1Char('&') + encodedQuery(query);
    QUrl url(m_apiBase + path);
    url.setQuery(text, QUrl::StrictMode);

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + partHeaderFileName(fileName) + '"');
    part.setRawHeader("Content-Type", mimeType.toUtf8());
    part.setBody(content);
    multipart->append(part);

    QNetworkRequest request(url);
    addClientHeaders(request, true);
    QNetworkReply* reply = networkManager->post(request, multipart);
    // The multipart must live until the upload ends; as a child of the reply it is freed together
    // with it.
    multipart->setParent(reply);
    return reply;
}
