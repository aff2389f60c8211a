/*
 * Splits the bytes at '&' and '=' while they are still escaped and decodes each name and value
 * afterwards, so an escaped %26 or %3D stays part of its text.
 */
#include "http/form_codec.h"

namespace kvsim {

namespace {

QString decodeComponent(QByteArray part)
{
    // Blanks come first: after percent decoding, a '+' sent as %2B would become a blank too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

}  // namespace

FieldList parseForm(const QByteArray& encoded)
{
    FieldList fields;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decodeComponent(pair), QString()});
        else
            fields.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return fields;
}

QString fieldValue(const FieldList& fields, const QString& key)
{
    for (const auto& f : fields) {
        if (f.first == key)
            return f.second;
    }
    return {};
}

bool hasField(const FieldList& fields, const QString& key)
{
    for (const auto& f : fields) {
        if (f.first == key)
            return true;
    }
    return false;
}

}  // namespace kvsim
