#pragma once
// A ZIP archive of stored (uncompressed) entries with their Unix modes, as an update package is made.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvsim {

struct ZipFile {
    QString path;  // inside the archive, "/" separated
    QByteArray content;
    // Permission bits of a file, or a whole Unix mode with its kind: 0120777 for a link (the content
    // is its target), 040755 for a folder (the path ends in "/").
    int mode = 0644;
};

QByteArray zipArchive(const QList<ZipFile>& files);

}  // namespace kvsim
