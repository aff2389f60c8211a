/*
 * Converts the remembered password to and from its stored text, reporting each failure as an empty
 * string.
 */
#include "core/saved_password.h"

#include "secret/secret.h"

#include <QByteArray>

QString protectSavedPassword(const QString& password)
{
    const QByteArray utf8 = password.toUtf8();
    const auto blob = kv::secret::protect(std::string_view(utf8.constData(), utf8.size()));
    if (!blob)
        return {};
    return QString::fromLatin1(QByteArray(blob->data(), static_cast<qsizetype>(blob->size())).toBase64());
}

QString readSavedPassword(const QString& stored)
{
    const QString trimmed = stored.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The strict option refuses stray characters, which the default decoding would skip.
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray& raw = decoded.decoded;
    const std::string_view bytes(raw.constData(), raw.size());
    // The format is tested before opening, so a blob that fails to open is never handed back as if
    // it were clear text.
    if (kv::secret::isProtectedBlob(bytes)) {
        const auto plain = kv::secret::unprotect(bytes);
        return plain ? QString::fromUtf8(plain->data(), static_cast<qsizetype>(plain->size())) : QString();
    }
    return QString::fromUtf8(raw);
}
