#pragma once
// multipart/form-data as a web server reads what browsers send: parts split at the boundary, each
// with its headers; in a part's name and filename %22, %0D and %0A stand for '"', CR and LF.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kvsim {

struct FormPart {
    QString name;
    QString fileName;
    bool hasFileName = false;
    QString contentType;
    QByteArray body;
};

// The parts of body under contentType (which names the boundary); nullopt when the type is not
// multipart/form-data or the body is not well formed.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray& contentType, const QByteArray& body);

}  // namespace kvsim
