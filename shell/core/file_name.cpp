#include "core/file_name.h"

#include <QCryptographicHash>

namespace {

// Well below the 255-byte name limit of common file systems, leaving room for prefixes and
// extensions even when every character takes several bytes in UTF-8.
constexpr qsizetype maxKeptChars = 64;

bool unsafeChar(QChar c)
{
    return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
}

QString shortHash(const QString& id)
{
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

}  // namespace

QString safeFileNamePart(const QString& id)
{
    QString out = id.left(maxKeptChars);
    if (out.size() < id.size() && out.back().isHighSurrogate())
        out.chop(1);
    bool changed = out.size() != id.size();
    if (out.isEmpty()) {
        out = QStringLiteral("_");
        changed = true;
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        // A leading dot hides the file or names a parent; a run of dots is never a name we want.
        const bool badDot = out[i] == u'.' && (i == 0 || id[i - 1] == u'.' || (i + 1 < id.size() && id[i + 1] == u'.'));
        if (badDot || unsafeChar(out[i])) {
            out[i] = u'_';
            changed = true;
        }
    }
    if (!changed)
        return out;
    return out + u'-' + shortHash(id);
}
