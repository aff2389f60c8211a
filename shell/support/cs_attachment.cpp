/*
 * Checks and normalises what a support chat attaches, reads message ids and chooses the file a
 * download is saved to, with no state between calls.
 */
#include "support/cs_attachment.h"

#include "app/reply_rule.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

bool isCsAttachmentType(const QString& path)
{
    // The dot is part of each suffix, so "notes.txt" passes and "mytxt" does not.
    static const char* const suffixes[] = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".txt"};
    const QString lower = path.toLower();
    for (const char* suffix : suffixes)
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

QString csLocalPath(const QString& text)
{
    QString p = text.trimmed();
    if (p.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(p);
        if (url.isValid() && url.isLocalFile())
            p = url.toLocalFile();
    }
    return QDir::fromNativeSeparators(p).trimmed();
}

bool isCsTypedAttachment(const QString& path)
{
    // The disk is asked last, so ordinary chat text costs no file lookup.
    return (path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) && isCsAttachmentType(path)
        && QFileInfo(path).isFile();
}

qint64 csMessageId(const QJsonValue& value)
{
    if (value.isDouble())
        return jsonNumberToInt64(value.toDouble());
    if (!value.isString())
        return 0;
    const QString text = value.toString();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    // toLongLong alone would also accept a sign or surrounding spaces, as in "+5" or " 5".
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return ok && digits ? id : 0;
}

QString csDownloadTarget(const QString& folder, const QString& fileName, qint64 msgId)
{
    QString name = fileName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("cs-%1.bin").arg(msgId);
    // With separators replaced, "a/b.txt" is saved as "a_b.txt" and does not point into a
    // subfolder.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(target))
        return target;
    const QFileInfo info(name);
    // Split at the last dot: "a.tar.gz" becomes "a.tar-<ms>.gz".
    return folder + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral("-%1.").arg(QDateTime::currentMSecsSinceEpoch()) + info.suffix();
}
