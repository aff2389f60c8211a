#pragma once
// One received HTTP request, copied out of the server's request so that a route may answer later.

#include "http/form_codec.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class QHttpServerRequest;

namespace kvsim {

// Which listening port took the request: the admin (staff) or the user (customer) backend.
enum class Backend { Admin, User };
QString backendName(Backend backend);  // "admin" or "user"

struct SimRequest {
    Backend backend = Backend::Admin;
    quint16 port = 0;
    QString remote;  // peer address, 127.0.0.1 or ::1
    QString method;  // "GET", "POST", ...
    QString path;  // decoded URL path, e.g. "/backend/admin/login"
    FieldList query;
    FieldList form;  // parsed only for a form content type
    QHash<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;

    static SimRequest from(const QHttpServerRequest& request, Backend backend, quint16 port);

    // The path below "/backend/" ("admin/login"); empty for a path outside the business API.
    QString route() const;
    QString header(const QByteArray& lowerName) const;
    QString param(const QString& key) const;  // form field first, then query item
    // The session token as clients send it: "Authorization: Bearer", else the header token, else the
    // query item token.
    QString token() const;
};

}  // namespace kvsim
