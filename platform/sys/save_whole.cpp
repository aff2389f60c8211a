#include "platform/sys/save_whole.h"

#include <QSaveFile>
#include <QString>

namespace kv::sys {

bool saveWhole(const std::string& path, std::string_view bytes)
{
    QSaveFile file(QString::fromStdString(path));  // one left uncommitted removes its temporary file
    const auto size = static_cast<qint64>(bytes.size());
    // A write smaller than the file's buffer fails only when flushed, and commit() does not report
    // a failed flush: flush first.
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), size) == size && file.flush() && file.commit();
}

}  // namespace kv::sys
