#pragma once
// A ZIP archive of stored (uncompressed) files with their Unix modes, as an update package is made.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvsim {

struct ZipFile {
    QString path;  // inside the archive, "/" separated
    QByteArray content;
    int mode = 0644;
};

QByteArray zipArchive(const QList<ZipFile>& files);

}  // namespace kvsim
