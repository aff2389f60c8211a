// kv-sim's form codec on any request body or query: every pair is read, and fields encoded as the shell
// or the viewer encodes them read back as they were typed, in order, repeats kept.
#include "fuzz_check.h"

#include "app/form_fields.h"
#include "cast/net/text_codec.h"
#include "http/form_codec.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    const kvsim::FieldList parsed = kvsim::parseForm(raw);
    FUZZ_CHECK(parsed.size() <= raw.count('&') + 1);
    // Bytes without escapes are taken as they stand.
    if (!raw.contains('%') && !raw.contains('+') && !raw.contains('&') && !raw.isEmpty()) {
        const qsizetype eq = raw.indexOf('=');
        FUZZ_CHECK(parsed.size() == 1);
        FUZZ_CHECK(parsed[0].first == QString::fromUtf8(eq < 0 ? raw : raw.left(eq)));
        FUZZ_CHECK(parsed[0].second == (eq < 0 ? QString() : QString::fromUtf8(raw.mid(eq + 1))));
    }

    // The same bytes as fields: each a key and a value of up to 15 bytes.
    kvfuzz::Input input(data, size);
    kvsim::FieldList sent;
    QUrlQuery shellForm;
    std::string viewerForm;
    while (!input.empty()) {
        const std::uint8_t lengths = input.byte();
        const std::string_view key = input.bytes(lengths & 0x0f);
        const std::string_view value = input.bytes(lengths >> 4);
        sent.append({QString::fromUtf8(key.data(), qsizetype(key.size())),
                     QString::fromUtf8(value.data(), qsizetype(value.size()))});
        addFormField(shellForm, sent.back().first, sent.back().second);
        viewerForm += (viewerForm.empty() ? "" : "&") + kvcast::percentEncode(key) + '=' + kvcast::percentEncode(value);
    }
    FUZZ_CHECK(kvsim::parseForm(QByteArray::fromStdString(viewerForm)) == sent);
    FUZZ_CHECK(kvsim::parseForm(encodedQuery(shellForm).toUtf8()) == sent);
    return 0;
}
