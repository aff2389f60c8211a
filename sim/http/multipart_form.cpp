/*
 * Takes the boundary from the content type, then walks the body from one delimiter to the next and
 * cuts out the bytes between them as parts. Each part is split at its first blank line into
 * headers and body. A part without a blank line, or a body without a closing delimiter, rejects
 * the whole form.
 */
#include "http/multipart_form.h"

namespace kvsim {

namespace {

QByteArray boundaryOf(const QByteArray& contentType)
{
    const int semi = contentType.indexOf(';');
    if (semi < 0 || contentType.left(semi).trimmed().toLower() != "multipart/form-data")
        return {};
    for (const QByteArray& param : contentType.mid(semi + 1).split(';')) {
        const int eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "boundary")
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        // The quotes are not part of the boundary: "ab" in quotes gives ab.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QString decodeParam(QByteArray value)
{
    // Only these three escapes are undone; another sequence, such as %41, stays as sent.
    value.replace("%22", "\"").replace("%0D", "\r").replace("%0A", "\n");
    return QString::fromUtf8(value);
}

// One parameter of a Content-Disposition value: key="quoted" (a browser never puts a raw '"' inside).
std::optional<QString> dispositionParam(const QByteArray& disposition, const QByteArray& key)
{
    const QByteArray needle = key + "=\"";
    int at = 0;
    while ((at = disposition.indexOf(needle, at)) >= 0) {
        // The key must start a word: a search for name=" also hits the tail of filename=", and
        // that match is skipped.
        const bool wordStart = at == 0 || disposition.at(at - 1) == ' ' || disposition.at(at - 1) == ';';
        const int start = at + needle.size();
        const int end = disposition.indexOf('"', start);
        if (end < 0)
            return std::nullopt;
        if (wordStart)
            return decodeParam(disposition.mid(start, end - start));
        // Goes on behind the closing quote, so the text of a skipped value is not searched.
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<FormPart> parsePart(const QByteArray& raw)
{
    const int split = raw.indexOf("\r\n\r\n");
    if (split < 0)
        return std::nullopt;
    FormPart part;
    part.body = raw.mid(split + 4);
    // Splitting at LF leaves a CR at the line ends, which trimmed() removes below.
    for (const QByteArray& line : raw.left(split).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-type") {
            part.contentType = QString::fromUtf8(value);
        } else if (name == "content-disposition") {
            part.name = dispositionParam(value, "name").value_or(QString());
            if (const auto file = dispositionParam(value, "filename")) {
                part.fileName = *file;
                // Set for an empty filename="" as well, which tells such a part from one with no
                // filename at all.
                part.hasFileName = true;
            }
        }
    }
    return part;
}

}  // namespace

std::optional<QList<FormPart>> parseMultipartForm(const QByteArray& contentType, const QByteArray& body)
{
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    int at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    QList<FormPart> parts;
    while (true) {
        // Here at is the first dash of a delimiter. What follows the delimiter decides: two dashes
        // end the form, CRLF starts a part.
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        // The CRLF in front of a delimiter belongs to the delimiter, not to the part's body.
        const int next = body.indexOf("\r\n" + delimiter, at);
        if (next < 0)
            return std::nullopt;
        const std::optional<FormPart> part = parsePart(body.mid(at, next - at));
        if (!part)
            return std::nullopt;
        parts.append(*part);
        at = next + 2;
    }
}

}  // namespace kvsim
