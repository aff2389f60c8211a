#pragma once
// The file of a multipart upload: read within the caller's size limit, its MIME type, and its name as
// it goes into the part header.

#include <QByteArray>
#include <QString>

struct UploadFile {
    enum class Status { Ok, CannotOpen, EmptyOrTooLarge };
    Status status = Status::CannotOpen;
    QByteArray bytes;  // the whole file when Ok
};

// Reads at most limit + 1 bytes: a file far above the limit is refused without being loaded.
UploadFile readUploadFile(const QString& path, qint64 limit);

// The MIME database's type for the file, or "application/octet-stream" when it knows none.
QString uploadMimeType(const QString& path);

// The file name as browsers put it in form data: '"', CR and LF percent-encoded, all else unchanged,
// so that no name can end the header or start another part.
QByteArray partHeaderFileName(const QString& name);
