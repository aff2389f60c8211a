// How desk_peer prints a copy-data payload in its event lines: hex while short, a digest when long
// (a long line would fill the pipe while the test is blocked in its send).
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

inline QString payloadText(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return "-";
    if (bytes.size() <= 4096)
        return QString::fromLatin1(bytes.toHex());
    return QString("#%1:%2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}
