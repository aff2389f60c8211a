/*
 * Turns a products reply into the rows of the commerce page and supplies fixed rows for a demo
 * session. One function locates the row array, another converts a single row and fills gaps from
 * alternative keys or defaults. Received and demo rows share the same day label. No state is kept
 * between calls.
 */
#include "commerce/catalog_rows.h"

#include "app/reply_rule.h"

namespace {

// Gift days appear only from 1 up: 30 and 3 give "30天+赠3天", 7 and 0 give "7天".
QString dayLabel(int days, int giftDays)
{
    return giftDays < 1 ? QStringLiteral("%1天").arg(days) : QStringLiteral("%1天+赠%2天").arg(days).arg(giftDays);
}

}  // namespace

QJsonArray catalogSourceRows(const QJsonObject& reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isArray())
        return data.toArray();
    const QJsonObject holder = data.toObject();
    // An array ends the search even when it is empty, so "list" is read only if "rows" is missing
    // or not an array. With neither, the result is an empty array.
    if (const QJsonValue rows = holder.value(QStringLiteral("rows")); rows.isArray())
        return rows.toArray();
    return holder.value(QStringLiteral("list")).toArray();
}

QVariantMap catalogRowFromJson(const QJsonObject& row)
{
    QString cate = jsonToString(row.value(QStringLiteral("cateName")));
    // Blank text counts as missing, but a category that is kept retains its surrounding spaces.
    if (cate.trimmed().isEmpty())
        cate = jsonToString(row.value(QStringLiteral("catalogue")));
    if (cate.trimmed().isEmpty())
        cate = QStringLiteral("默认");
    // Each fallback is the first key's own conversion with the second key as its default: a "30" text
    // in proDays yields days, not 30.
    const int days = row.value(QStringLiteral("proDays")).toInt(row.value(QStringLiteral("days")).toInt(0));
    // Only a whole number counts; a missing, textual or fractional value gives 0 and so no gift
    // part in the label.
    const int giftDays = row.value(QStringLiteral("giftDays")).toInt(0);
    const double price = row.value(QStringLiteral("proPrice")).toDouble(row.value(QStringLiteral("price")).toDouble(0));
    // A row without a positive day count is marked switchSku: days 0 gives true, days 30 gives
    // false.
    return {{QStringLiteral("proId"), jsonToString(row.value(QStringLiteral("proId")))},
            {QStringLiteral("name"), jsonToString(row.value(QStringLiteral("proName")))},
            {QStringLiteral("cate"), cate},
            {QStringLiteral("days"), days},
            {QStringLiteral("giftDays"), giftDays},
            {QStringLiteral("price"), price},
            {QStringLiteral("switchSku"), days < 1},
            {QStringLiteral("label"), dayLabel(days, giftDays)}};
}

QVariantList demoCatalogRows()
{
    struct Demo {
        const char* id;
        const char* cate;
        int days, giftDays;
        double price;
    };
    static const Demo rows[] = {{"p-iphone-7", "iPhone", 7, 0, 28.0},
                                {"p-iphone-30", "iPhone", 30, 3, 98.0},
                                {"p-iphone-90", "iPhone", 90, 7, 268.0},
                                {"p-ipad-7", "iPad", 7, 0, 48.0},
                                {"p-ipad-30", "iPad", 30, 3, 168.0}};
    // Demo rows carry no name and no switchSku key, so reading either from the map gives an
    // invalid variant.
    QVariantList out;
    for (const Demo& d : rows)
        out.append(QVariantMap{{QStringLiteral("proId"), QString::fromLatin1(d.id)},
                               {QStringLiteral("cate"), QString::fromLatin1(d.cate)},
                               {QStringLiteral("days"), d.days},
                               {QStringLiteral("giftDays"), d.giftDays},
                               {QStringLiteral("price"), d.price},
                               {QStringLiteral("label"), dayLabel(d.days, d.giftDays)}});
    return out;
}
