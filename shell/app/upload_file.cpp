/*
 * Prepares a local file for a multipart upload, reporting read problems as a status.
 */
#include "app/upload_file.h"

#include <QFile>
#include <QMimeDatabase>

UploadFile readUploadFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {UploadFile::Status::CannotOpen, {}};
    // The extra byte tells a full file from an oversized one: with a limit of 10, a 10-byte file
    // passes and an 11-byte read is refused.
    UploadFile result{UploadFile::Status::Ok, file.read(limit + 1)};
    if (result.bytes.isEmpty() || result.bytes.size() > limit)
        return {UploadFile::Status::EmptyOrTooLarge, {}};
    return result;
}

QString uploadMimeType(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

QByteArray partHeaderFileName(const QString& name)
{
    QByteArray out;
    // Going byte by byte is sound because UTF-8 multi-byte characters contain no ASCII bytes.
    for (const char c : name.toUtf8()) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}
