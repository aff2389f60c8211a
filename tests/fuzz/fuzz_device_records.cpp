// The device record reader and the reply rule on any body a backend may send: a body that is not an
// object is an error and never a success, every row read has the id of the object it came from, in
// order, and a reply read again after being written out is judged the same. The page reader, which
// reads the rows straight from the bytes, gives the same page as the document.
#include "fuzz_check.h"

#include "app/reply_rule.h"
#include "devices/device_json.h"
#include "devices/device_page_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

void checkPage(const QByteArray& body, const QJsonObject& root, const std::optional<QJsonArray>& list,
               const QList<DeviceRow>& rows)
{
    const std::optional<DevicePage> scanned = scanDevicePage(body);
    const std::optional<DevicePage> page = readDevicePage(body);
    FUZZ_CHECK(page.has_value() == list.has_value());
    FUZZ_CHECK(!scanned || page);
    if (!page)
        return;
    QJsonObject envelope = root;
    envelope.remove(QLatin1String("data"));
    for (const DevicePage* read : {&*page, scanned ? &*scanned : &*page}) {
        FUZZ_CHECK(read->envelope == envelope);
        FUZZ_CHECK(read->elements == list->size());
        FUZZ_CHECK(read->rows == rows);
    }
}

void checkRows(const QByteArray& body, const QJsonObject& root)
{
    const std::optional<QJsonArray> list = deviceListOf(root);
    const QJsonValue data = root.value(QLatin1String("data"));
    FUZZ_CHECK(list.has_value() == (data.isArray() || data.toObject().value(QLatin1String("list")).isArray()));
    const QList<DeviceRow> rows = list ? deviceRowsFromJson(*list) : QList<DeviceRow>();
    checkPage(body, root, list, rows);
    if (!list)
        return;
    qsizetype next = 0;
    for (const QJsonValue& element : *list) {
        const QString id = element.isObject() ? deviceIdOf(element.toObject()) : QString();
        if (id.isEmpty())
            continue;
        FUZZ_CHECK(next < rows.size());
        const DeviceRow& row = rows[next++];
        FUZZ_CHECK(row.deviceId == id);
        FUZZ_CHECK(!row.name.isEmpty() && !row.folderLabel.isEmpty());
        FUZZ_CHECK(!row.selected && !row.onWall && !row.castOpen);
    }
    FUZZ_CHECK(next == rows.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString parseError;
    const QJsonObject root = replyObject(body, &parseError);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    FUZZ_CHECK(parseError.isEmpty() == document.isObject());
    if (!parseError.isEmpty()) {
        FUZZ_CHECK(root.isEmpty());
        FUZZ_CHECK(!readDevicePage(body) && !scanDevicePage(body));
        return 0;
    }
    FUZZ_CHECK(!apiErrorText(root, QStringLiteral("x")).isEmpty());
    const QJsonObject again = replyObject(QJsonDocument(root).toJson(QJsonDocument::Compact));
    FUZZ_CHECK(isApiOk(again, nullptr) == isApiOk(root, nullptr));
    FUZZ_CHECK(envelopeCode(again) == envelopeCode(root));
    checkRows(body, root);
    return 0;
}
