#pragma once
// Rules of support-chat attachments: which files may go up, how typed or pasted text names a local
// file, and where a downloaded attachment is saved.

#include <QJsonValue>
#include <QString>

constexpr qint64 kCsAttachmentLimit = 5242880;  // 5 MiB

// An image (.png .jpg .jpeg .gif .webp) or a .txt, by the lower-cased path.
bool isCsAttachmentType(const QString& path);

// text trimmed, a "file:" URL (any letter case) of a local file turned into its path, native
// separators turned into "/", trimmed again.
QString csLocalPath(const QString& text);

// A path typed or pasted as text names an attachment: it has "/" or a backslash (a bare name is a
// word, never a file of the working folder), an attachment type, and the file exists.
bool isCsTypedAttachment(const QString& path);

// A message id as the backend sends it: a JSON number or a string of digits; anything else 0.
qint64 csMessageId(const QJsonValue& value);

// Where a download goes in folder: fileName trimmed (else "cs-<msgId>.bin") with \ / : * ? " < > |
// made "_"; an existing file is kept and the new one gets "-<ms since the epoch>" before its suffix.
QString csDownloadTarget(const QString& folder, const QString& fileName, qint64 msgId);
