/*
 * Keeps each window as a JSON file in the desktop directory and reads them back, for one handle or
 * the whole folder. Writing goes through a temporary file and a rename; reading goes through
 * readPath(), which decodes the file and then checks that the owning process still lives. Reading
 * therefore also cleans up: it unlinks the entry and socket of a dead process. Nothing is locked
 * or cached here, so each read shows the files as they are at that moment.
 */
#include "platform/desk/entries.h"

#include "platform/desk/directory.h"
#include "platform/desk/log.h"
#include "platform/desk/process.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace kv::desk::detail {

namespace {

// 64-bit numbers travel as decimal strings: a JSON number is a double.
QString number(std::uint64_t value)
{
    return QString::number(value);
}

// Gives 0 for a missing key, a value that is not a string, or text that is no unsigned 64-bit
// decimal. decodeEntry() relies on this to reject a bad handle or start time, while a zero owner
// just means not owned.
std::uint64_t unsignedOf(const QJsonObject& object, const char* key)
{
    bool ok = false;
    const std::uint64_t value = object.value(QLatin1String(key)).toString().toULongLong(&ok);
    return ok ? value : 0;
}

}  // namespace

// The uid is not written: decodeEntry() takes it from the owner of the file, so the text cannot
// claim another user. A key renamed here must be renamed there too.
QByteArray encodeEntry(const Entry& entry)
{
    QJsonObject object;
    object["handle"] = number(entry.info.handle);
    object["class"] = QString::fromStdString(entry.info.className);
    object["title"] = QString::fromStdString(entry.info.title);
    object["pid"] = static_cast<qint64>(entry.info.pid);
    object["start"] = number(entry.processStart);
    object["created"] = number(static_cast<std::uint64_t>(entry.created));
    object["visible"] = entry.info.visible;
    object["owner"] = number(entry.info.owner);
    object["shell"] = static_cast<qint64>(entry.info.shellPid);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Entry> decodeEntry(const QByteArray& bytes, uid_t fileOwner)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Entry entry;
    entry.info.handle = unsignedOf(object, "handle");
    entry.info.className = object.value("class").toString().toStdString();
    entry.info.title = object.value("title").toString().toStdString();
    // A number beyond pid_t would wrap round to another process's pid.
    const qint64 pid = object.value("pid").toInteger();
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    entry.info.pid = static_cast<pid_t>(pid);
    entry.info.uid = fileOwner;
    entry.info.visible = object.value("visible").toBool();
    entry.info.owner = unsignedOf(object, "owner");
    entry.info.shellPid = static_cast<pid_t>(object.value("shell").toInteger());
    entry.processStart = unsignedOf(object, "start");
    entry.created = static_cast<std::int64_t>(unsignedOf(object, "created"));
    if (entry.info.handle == 0 || entry.processStart == 0)
        return std::nullopt;
    return entry;
}

namespace {

bool readWhole(int fd, QByteArray& out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        out.append(buffer, got);
        // Checked after the append, so exactly 1048576 bytes still pass and the buffer exceeds
        // that by at most one 4096-byte read.
        if (out.size() > 1 << 20)
            return false;  // no window entry is that large
    }
}

bool writeWhole(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take only part of the bytes: if it takes 200 of 300, the next round sends the
    // last 100.
    while (left > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        left -= done;
    }
    return true;
}

// The entry at path when its process still lives; a dead one is cleared away.
std::optional<Entry> readPath(const std::string& directory, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    QByteArray bytes;
    // fstat works on the open descriptor, so type and owner belong to the file being read even if
    // the name is replaced meanwhile.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && readWhole(fd, bytes);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    std::optional<Entry> entry = decodeEntry(bytes, info.st_uid);
    if (!entry) {
        qCWarning(lcDesk) << "unreadable window entry" << path.c_str();
        return std::nullopt;
    }
    // The start time goes with the pid, since the number alone may by now belong to a later
    // process.
    if (!processAlive(entry->info.pid, entry->processStart)) {
        ::unlink(path.c_str());
        ::unlink(socketPath(directory, entry->info.pid, entry->processStart).c_str());
        return std::nullopt;
    }
    return entry;
}

}  // namespace

bool writeEntry(const std::string& directory, const Entry& entry)
{
    const std::string path = entryPath(directory, entry.info.handle);
    // Must be on the same file system as the entry for rename() to work; the leading dot keeps
    // readEntries() from listing it.
    const std::string temporary = directory + "/." + std::to_string(entry.info.handle) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcDesk) << "cannot write window entry" << temporary.c_str() << std::strerror(errno);
        return false;
    }
    const bool written = writeWhole(fd, encodeEntry(entry));
    ::close(fd);
    // rename() replaces an older entry in one step, so a reader sees the old text or the new, not
    // half of one.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        qCWarning(lcDesk) << "cannot publish window entry" << path.c_str() << std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void removeEntry(const std::string& directory, Handle handle)
{
    ::unlink(entryPath(directory, handle).c_str());
}

// Looks at the name only: the file of a dead process still counts until a read removes it.
bool entryExists(const std::string& directory, Handle handle)
{
    struct stat info { };
    return ::lstat(entryPath(directory, handle).c_str(), &info) == 0;
}

std::optional<Entry> readEntry(const std::string& directory, Handle handle)
{
    if (handle == 0)
        return std::nullopt;
    std::optional<Entry> entry = readPath(directory, entryPath(directory, handle));
    // The handle inside must match the file name; an entry copied to another handle's name reads
    // as nothing.
    if (entry && entry->info.handle != handle)
        return std::nullopt;
    return entry;
}

std::vector<Entry> readEntries(const std::string& directory)
{
    std::vector<Entry> entries;
    DIR* folder = ::opendir(directory.c_str());
    if (!folder) {
        qCWarning(lcDesk) << "cannot list desktop directory" << directory.c_str() << std::strerror(errno);
        return entries;
    }
    const size_t suffixLength = std::strlen(kEntrySuffix);
    while (const dirent* item = ::readdir(folder)) {
        const std::string name = item->d_name;
        if (name.size() <= suffixLength || name[0] == '.'
            || name.compare(name.size() - suffixLength, suffixLength, kEntrySuffix) != 0)
            continue;
        if (std::optional<Entry> entry = readPath(directory, directory + "/" + name))
            entries.push_back(std::move(*entry));
    }
    ::closedir(folder);
    // Oldest first, with ties ordered by handle, so the result does not depend on readdir().
    // Created 5, 3, 5 with handles 9, 4, 7 gives handles 4, 7, 9.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.created != b.created ? a.created < b.created : a.info.handle < b.info.handle;
    });
    return entries;
}

}  // namespace kv::desk::detail
