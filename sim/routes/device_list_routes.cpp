/*
 * Answers the customer and the staff device lists one page at a time. Both handlers read the
 * paging fields, ask the fleet for the view that fits the role and account, and turn only the
 * requested slice into records. A view holds indexes into the fleet's device vector, not devices,
 * so the two must come from the same fleet state.
 */
#include "routes/device_list_routes.h"

#include "routes/device_records.h"

#include <QJsonArray>

#include <optional>

namespace kvsim {

namespace {

constexpr int kDefaultPageSize = 200;
constexpr int kMaxPageSize = 1000;

struct Page {
    int number = 1;
    int size = kDefaultPageSize;
};

// Absent fields take their defaults; a field that is there must be a whole number from 1.
std::optional<Page> readPage(const SimRequest& request)
{
    Page page;
    // Returns true for an absent field and leaves the default in place; out is written only after
    // the value has passed.
    const auto read = [&request](const QString& key, int* out) {
        const QString text = request.param(key).trimmed();
        if (text.isEmpty())
            return true;
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok || v < 1)
            return false;
        *out = v;
        return true;
    };
    // A non-empty pagesize takes precedence, and limit is not looked at then.
    const QString sizeKey =
        request.param(QStringLiteral("pagesize")).isEmpty() ? QStringLiteral("limit") : QStringLiteral("pagesize");
    if (!read(QStringLiteral("page"), &page.number) || !read(sizeKey, &page.size))
        return std::nullopt;
    // An oversized page is cut down, not refused: 5000 becomes 1000.
    page.size = qMin(page.size, kMaxPageSize);
    return page;
}

// The record builder is a parameter so that both lists share the same slicing.
template <typename ToRecord>
QJsonArray pageOf(const std::vector<Device>& devices, const std::vector<int>& view, const Page& page, ToRecord toRecord)
{
    QJsonArray rows;
    // Widened before the multiplication, since a large page number times the size can exceed an
    // int. Page 3 of size 200 starts at index 400.
    const qint64 first = qint64(page.number - 1) * page.size;
    // With 450 devices page 3 ends at 450 and has 50 rows. Page 4 would start at 600, past the
    // end, so the loop does not run and the page is empty.
    const qint64 end = qMin<qint64>(first + page.size, qint64(view.size()));
    for (qint64 i = first; i < end; ++i)
        rows.append(toRecord(devices[size_t(view[size_t(i)])]));
    return rows;
}

SimReply badPage()
{
    return SimReply::fail(Code::BadRequest, QStringLiteral("分页参数错误"));
}

SimReply customerList(const RouteContext& ctx)
{
    const std::optional<Page> page = readPage(ctx.request);
    if (!page)
        return badPage();
    const Fleet& fleet = ctx.state.fleet;
    const QString viewer = ctx.session->account;
    // The reference is used for both the rows and the count, so the two agree.
    const std::vector<int>& view = fleet.view(Role::Customer, viewer);
    const QJsonArray rows =
        pageOf(fleet.devices(), view, *page, [&](const Device& d) { return customerRecord(d, viewer, fleet); });
    return SimReply::ok(rows).with("count", qint64(view.size()));
}

SimReply staffList(const RouteContext& ctx)
{
    const std::optional<Page> page = readPage(ctx.request);
    if (!page)
        return badPage();
    const Fleet& fleet = ctx.state.fleet;
    const std::vector<int>& view = fleet.view(Role::Staff, ctx.session->account);
    const QJsonArray rows = pageOf(fleet.devices(), view, *page, staffRecord);
    // The size echoed here is the one applied after the cap.
    return SimReply::ok(QJsonObject{{"list", rows}, {"page", page->number}, {"pagesize", page->size}})
        .with("count", qint64(view.size()));
}

}  // namespace

void addDeviceListRoutes(Router& router)
{
    router.add("GET", backendPath("client/device_list"), Access::Customer, customerList);
    router.add("POST", backendPath("ops.device.list.json"), Access::Staff, staffList);
}

}  // namespace kvsim
