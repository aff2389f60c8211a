// Window entries of the desktop directory as any process of the user may have written them: an entry
// read names a window and a live-looking process exactly as the file says, and written out again it
// reads back the same.
#include "fuzz_check.h"

#include "platform/desk/entries.h"

#include <QJsonDocument>
#include <QJsonObject>

using kv::desk::detail::Entry;

namespace {

bool sameEntry(const Entry& a, const Entry& b)
{
    return a.info.handle == b.info.handle && a.info.className == b.info.className && a.info.title == b.info.title
        && a.info.pid == b.info.pid && a.info.uid == b.info.uid && a.info.visible == b.info.visible
        && a.info.owner == b.info.owner && a.processStart == b.processStart && a.created == b.created;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const uid_t owner = 1000;
    const std::optional<Entry> entry = kv::desk::detail::decodeEntry(bytes, owner);
    if (!entry)
        return 0;
    FUZZ_CHECK(entry->info.handle != 0 && entry->info.pid > 0 && entry->processStart != 0);
    FUZZ_CHECK(entry->info.uid == owner);
    // The pid is the file's number, never one it wrapped round to.
    FUZZ_CHECK(QJsonDocument::fromJson(bytes).object().value("pid").toInteger() == entry->info.pid);

    const std::optional<Entry> again = kv::desk::detail::decodeEntry(kv::desk::detail::encodeEntry(*entry), owner);
    FUZZ_CHECK(again && sameEntry(*again, *entry));
    return 0;
}
