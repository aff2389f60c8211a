#pragma once
// The pure rules of a device snapshot: where its signed picture is fetched, whether the body really
// is a JPEG frame, and the name of the file it is saved under.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The signed URL as the gateway serves it: an absolute "http://" or "https://" URL (case-sensitive)
// unchanged; anything else after the gateway base, trailing slashes removed, with one '/' between.
QString snapshotPictureUrl(const QString& gatewayBase, const QString& signedUrl);

// At least 100 bytes, SOI first, and a segment walk that reaches a baseline, extended or progressive
// frame header wider and taller than 2 pixels before any segment runs past the body.
bool hasJpegFrame(const QByteArray& body);

// "<id>-<yyyyMMdd-HHmmss>.jpg": the trimmed id with the characters a Windows file name cannot hold
// and every control character replaced by '_', so the file always stays in its folder.
QString snapshotFileName(const QString& sbid, const QDateTime& localTime);
