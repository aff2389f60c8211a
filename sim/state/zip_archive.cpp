/*
 * Builds a ZIP archive in memory in one pass over the files. Each file appends a header and its
 * raw content to the output and a matching record to a separate directory buffer, which follows
 * the last file and is closed by an end record. Nothing is split or widened: sizes and offsets
 * must fit 32 bits, name lengths and the file count 16.
 */
#include "state/zip_archive.h"

#include <QtEndian>

#include <array>

namespace kvsim {

namespace {

quint32 crc32(const QByteArray& data)
{
    // Built once, on the first call. Entry 128 shows the steps: seven shifts bring it to 1, and
    // the eighth turns it into 0xEDB88320.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count; with the final inversion, empty
    // content gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

}  // namespace

QByteArray zipArchive(const QList<ZipFile>& files)
{
    QByteArray out;
    QByteArray directory;
    for (const ZipFile& file : files) {
        const QByteArray name = file.path.toUtf8();
        const quint32 crc = crc32(file.content);
        // Taken before the header is written, since the directory must point at the header's first
        // byte. After a first file with a one-byte name and 5 bytes of content, the next offset is
        // 30 + 1 + 5 = 36.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);  // UTF-8 names
        put16(out, 0);  // stored
        put16(out, 0);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, quint32(file.content.size()));
        put32(out, quint32(file.content.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += file.content;

        put32(directory, 0x02014b50);
        put16(directory, (3 << 8) | 20);  // made on Unix: the external attributes hold the mode
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, kDosDate);
        put32(directory, crc);
        put32(directory, quint32(file.content.size()));
        put32(directory, quint32(file.content.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The mode sits in the upper 16 bits. Bare permissions get the regular-file kind, so 0644
        // becomes 0100644, while 0120777 already names its kind and stays as it is.
        put32(directory, quint32((file.mode & 0170000) ? file.mode : 0100000 | file.mode) << 16);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    // With no files this 22-byte record is the whole archive.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(files.size()));
    put16(out, quint16(files.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

}  // namespace kvsim
