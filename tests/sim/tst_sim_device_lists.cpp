// The paged device lists of both roles: paging to the last page, record shapes, each customer's share
// of the fleet, deterministic seeding, and refusals.

#include "sim_process.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using kvtest::SimProcess;

namespace {

// Walks the device lists page by page and compares what staff and customers are shown. fetchPage
// sends one request in the form its role uses, fetchAll repeats it and gathers the rows into a
// Listing, and idOf and ids reduce rows of either shape to comparable sets of device ids. Most
// checks read from one simulator of 2,000 devices with tokens obtained once in initTestCase. The
// paging and seeding tests start their own, since fleet size and seed are fixed at start.
const QByteArray kForm = "application/x-www-form-urlencoded";

// One page the way the shell asks for it: the customer list by GET with the token three times, the
// staff list by a form POST with the token in the headers.
SimProcess::Reply fetchPage(const SimProcess& sim, bool staff, const QString& token, int page, int size)
{
    // The size goes out under both names with the same value, so it holds whichever of the two the
    // server reads.
    const QByteArray paging = "page=" + QByteArray::number(page) + "&pagesize=" + QByteArray::number(size)
        + "&limit=" + QByteArray::number(size);
    const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + token.toUtf8()},
                                                    {"token", token.toUtf8()}};
    if (staff)
        return SimProcess::post(sim.adminBase() + "/ops.device.list.json", paging, kForm, auth);
    return SimProcess::get(sim.userBase() + "/client/device_list?" + paging + "&token=" + token, auth);
}

// Accepts rows placed directly in data as well as rows nested in data.list. Anything else gives an
// empty array.
QJsonArray rowsOf(const QJsonObject& reply)
{
    const QJsonValue data = reply.value("data");
    return data.isArray() ? data.toArray() : data.toObject().value("list").toArray();
}

// A default Listing stands for a failed walk: no rows, no pages and a count of -1, which cannot
// equal the number of rows.
struct Listing {
    QJsonArray rows;
    // Requests made, including a last one that came back empty.
    int pages = 0;
    // The total the server reported on the last page read, kept apart from rows so that the two
    // can be compared.
    qint64 count = -1;
};

// Pages until one comes back short, as the shell does.
Listing fetchAll(const SimProcess& sim, bool staff, const QString& token, int size)
{
    Listing all;
    // The limit of 1000 pages ends the walk if a server never returns a short page. The size asked
    // for must not exceed the server's cap of 1000 rows, or a full page would look short and end
    // the walk early.
    for (int page = 1; page <= 1000; ++page) {
        const SimProcess::Reply r = fetchPage(sim, staff, token, page, size);
        // One failed page discards the rows gathered so far, so a partial list cannot pass for a
        // complete one. The default of -1 makes a reply without a code count as failed.
        if (r.status != 200 || r.json.value("code").toInt(-1) != 0)
            return {};
        const QJsonArray rows = rowsOf(r.json);
        for (const QJsonValue& row : rows)
            all.rows.append(row);
        all.pages = page;
        all.count = r.json.value("count").toInteger(-1);
        // With 400 devices and a size of 200, pages 1 and 2 are full and only the empty page 3
        // ends the loop.
        if (rows.size() < size)
            break;
    }
    return all;
}

// Customer rows carry the id as text in sbid, staff rows as a number in devId. Turning both into
// text lets sets from the two lists be compared.
QString idOf(const QJsonObject& row)
{
    return row.contains("sbid") ? row.value("sbid").toString() : QString::number(row.value("devId").toInteger());
}

// Without a filter each row counts. The set folds repeated ids together, so a set smaller than the
// row array reveals duplicates.
QSet<QString> ids(const QJsonArray& rows, const std::function<bool(const QJsonObject&)>& keep = {})
{
    QSet<QString> out;
    for (const QJsonValue& v : rows) {
        if (!keep || keep(v.toObject()))
            out.insert(idOf(v.toObject()));
    }
    return out;
}

// The accounts stay the same for any fleet, so tests can ask for tokens by fixed names.
kvtest::SimOptions fleetOf(int devices, quint64 seed = 1)
{
    return {.staff = {{"ops", "pw"}}, .customers = {{"alice", "pa"}, {"bob", "pb"}}, .devices = devices, .seed = seed};
}

}  // namespace

// The tests on the shared simulator only read from it, so they do not depend on the order they run
// in.
class tst_SimDeviceLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pagingToTheLastPage_data();
    void pagingToTheLastPage();
    void recordShapes();
    void customersSeeTheirShare();
    void seeding();
    void refusals_data();
    void refusals();

private:
    std::unique_ptr<SimProcess> m_sim;  // 2,000 devices
    QString m_staff, m_alice, m_bob;
};

void tst_SimDeviceLists::initTestCase()
{
    m_sim = std::make_unique<SimProcess>(fleetOf(2000));
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_staff = m_sim->staffToken("ops", "pw");
    m_alice = m_sim->customerToken("alice", "pa");
    m_bob = m_sim->customerToken("bob", "pb");
    // A missing token stops the run here; otherwise it would surface later as refused lists.
    QVERIFY(!m_staff.isEmpty() && !m_alice.isEmpty() && !m_bob.isEmpty());
}

void tst_SimDeviceLists::pagingToTheLastPage_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("pages");  // -1: as many as the customer's share needs
    // Pages of 200, 200 and 50 rows.
    QTest::newRow("staff, short last page") << 450 << true << 200 << 3;
    QTest::newRow("staff, full last page, then an empty one") << 400 << true << 200 << 3;
    // Even an empty fleet takes one request, whose empty page is already short.
    QTest::newRow("staff, empty fleet") << 0 << true << 200 << 1;
    // Twenty full pages of 1000 and an empty one, with the page size at the server's cap.
    QTest::newRow("staff, 20000 devices") << 20000 << true << 1000 << 21;
    QTest::newRow("customer, 20000 devices") << 20000 << false << 200 << -1;
}

void tst_SimDeviceLists::pagingToTheLastPage()
{
    QFETCH(int, devices);
    QFETCH(bool, staff);
    QFETCH(int, pageSize);
    QFETCH(int, pages);
    SimProcess sim(fleetOf(devices));
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString token = staff ? sim.staffToken("ops", "pw") : sim.customerToken("alice", "pa");

    const Listing all = fetchAll(sim, staff, token, pageSize);
    // Also catches a failed walk, where count is -1 and there are no rows.
    QCOMPARE(all.count, qint64(all.rows.size()));
    // A device that appeared on two pages would make the set smaller than the list.
    QCOMPARE(ids(all.rows).size(), all.rows.size());
    if (staff)
        QCOMPARE(all.count, qint64(devices));
    else
        QVERIFY(all.count > devices / 5 && all.count < devices / 2);
    // The added page is either the short remainder or the empty page after a full one: 450 / 200 +
    // 1 and 400 / 200 + 1 are both 3.
    QCOMPARE(all.pages, pages >= 0 ? pages : int(all.count / pageSize) + 1);
}

void tst_SimDeviceLists::recordShapes()
{
    static const QRegularExpression digits("^[0-9]+$");
    static const QRegularExpression time("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");

    // These counters also keep the loop from passing on an empty list, since each must end above
    // zero.
    int unnamed = 0, idle = 0, leased = 0;
    for (const QJsonValue& v : fetchAll(*m_sim, true, m_staff, 200).rows) {
        const QJsonObject d = v.toObject();
        QVERIFY(d.value("devId").isDouble());
        QVERIFY(digits.match(idOf(d)).hasMatch());
        for (const char* key : {"m_name", "name", "cataloguename", "OpsStateLabel", "ToUser", "probeSeverity"})
            QVERIFY2(d.value(key).isString(), key);
        QVERIFY(!d.value("cataloguename").toString().isEmpty());
        QVERIFY(d.value("opsGroupId").isDouble());
        // A device counts as leased when ToUser names somebody.
        const bool held = !d.value("ToUser").toString().isEmpty();
        const QString opsState = d.value("OpsStateLabel").toString();
        // A lease takes precedence over the operating state. An unleased device shows as idle when
        // its state is normal, and otherwise shows that state itself.
        QCOMPARE(d.value("leaseLabel").toString(),
                 held                                     ? QStringLiteral("租用中")
                     : opsState == QStringLiteral("正常") ? QStringLiteral("空闲")
                                                          : opsState);
        // An idle device must lack the key altogether; an empty value would not do.
        QCOMPARE(d.contains("expireTime"), held);
        if (held)
            QVERIFY(time.match(d.value("expireTime").toString()).hasMatch());
        (held ? leased : idle)++;
        unnamed += d.value("m_name").toString().isEmpty() && d.value("name").toString().isEmpty();
    }
    // The fleet exercises the fall-backs: devices known only by their id, idle and leased ones.
    QVERIFY(unnamed > 0 && idle > 0 && leased > 0);

    // Customer records use other key names than staff records and must have an expiry time on each
    // row.
    int shared = 0, inFolder = 0;
    for (const QJsonValue& v : fetchAll(*m_sim, false, m_alice, 200).rows) {
        const QJsonObject d = v.toObject();
        QVERIFY(digits.match(d.value("sbid").toString()).hasMatch());
        for (const char* key : {"MName", "name", "catalogue", "auth", "probe_severity"})
            QVERIFY2(d.value(key).isString(), key);
        QVERIFY(time.match(d.value("expire_time").toString()).hasMatch());
        // A missing key becomes -1 and fails the next check instead of passing as not shared.
        const int isShared = d.value("isShared").toInt(-1);
        QVERIFY(isShared == 0 || isShared == 1);
        shared += isShared;
        // Being in no folder is shown by leaving the group out, so a group that is present needs a
        // real id and a name.
        if (d.contains("group")) {
            const QJsonObject g = d.value("group").toObject();
            QVERIFY(g.value("id").toInt() > 0);
            QVERIFY(!g.value("name").toString().isEmpty());
            QCOMPARE(isShared, 0);  // a device shared in sits in the default folder
            ++inFolder;
        }
    }
    QVERIFY(shared > 0 && inFolder > 0);
}

void tst_SimDeviceLists::customersSeeTheirShare()
{
    const QJsonArray staff = fetchAll(*m_sim, true, m_staff, 200).rows;
    const QJsonArray alice = fetchAll(*m_sim, false, m_alice, 200).rows;
    const QJsonArray bob = fetchAll(*m_sim, false, m_bob, 200).rows;
    // The meaning of auth depends on this flag: on an own device it names the receiver, on a
    // device shared in it names the giver.
    const auto own = [](const QJsonObject& d) { return d.value("isShared").toInt() == 0; };

    // Staff see the holder in ToUser, so the two lists must agree on which devices alice holds.
    QCOMPARE(ids(alice, own), ids(staff, [](const QJsonObject& d) { return d.value("ToUser") == "alice"; }));
    // What alice shares with bob is what bob receives from alice.
    const QSet<QString> aliceToBob =
        ids(alice, [&](const QJsonObject& d) { return own(d) && d.value("auth") == "bob"; });
    // Two empty sets would match below and prove nothing.
    QVERIFY(!aliceToBob.isEmpty());
    QCOMPARE(
        ids(bob, [](const QJsonObject& d) { return d.value("isShared").toInt() == 1 && d.value("auth") == "alice"; }),
        aliceToBob);
}

void tst_SimDeviceLists::seeding()
{
    // Each call starts a new process, so equal lists come from the seed and not from state kept in
    // memory. A failed start gives an empty array, which the size check catches for the first
    // list.
    const auto listing = [](quint64 seed) {
        SimProcess sim(fleetOf(300, seed));
        return sim.start() ? fetchAll(sim, true, sim.staffToken("ops", "pw"), 200).rows : QJsonArray();
    };
    const QJsonArray first = listing(7);
    QCOMPARE(first.size(), 300);
    // Compares whole records and their order, not just the ids.
    QCOMPARE(listing(7), first);
    QVERIFY(ids(listing(8)) != ids(first));
}

void tst_SimDeviceLists::refusals_data()
{
    QTest::addColumn<QString>("who");  // staff, alice, none, demo
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("paging");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("rows");  // of a successful page

    // Pages are numbered from 1.
    QTest::newRow("page 0") << "alice"
                            << "GET"
                            << "client/device_list" << QByteArray("page=0") << 200 << 400 << 0;
    QTest::newRow("page not a number") << "staff"
                                       << "POST"
                                       << "ops.device.list.json" << QByteArray("page=x") << 200 << 400 << 0;
    QTest::newRow("negative pagesize") << "staff"
                                       << "POST"
                                       << "ops.device.list.json" << QByteArray("pagesize=-5") << 200 << 400 << 0;
    // Too large a size is reduced, not refused. The fleet has 2,000 devices, so 1000 rows can only
    // come from the cap.
    QTest::newRow("pagesize capped at 1000")
        << "staff"
        << "POST"
        << "ops.device.list.json" << QByteArray("pagesize=5000") << 200 << 0 << 1000;
    QTest::newRow("limit when no pagesize") << "alice"
                                            << "GET"
                                            << "client/device_list" << QByteArray("limit=7") << 200 << 0 << 7;
    // Running past the end is a success with no rows, which is what lets a pager stop after a full
    // last page.
    QTest::newRow("past the last page") << "staff"
                                        << "POST"
                                        << "ops.device.list.json" << QByteArray("page=99") << 200 << 0 << 0;
    QTest::newRow("no token") << "none"
                              << "GET"
                              << "client/device_list" << QByteArray() << 200 << 401 << 0;
    QTest::newRow("demo token") << "demo"
                                << "POST"
                                << "ops.device.list.json" << QByteArray() << 200 << 401 << 0;
    // A valid token of the wrong role gives 403, whereas a missing or unknown token gives 401.
    QTest::newRow("staff on the customer list") << "staff"
                                                << "GET"
                                                << "client/device_list" << QByteArray() << 200 << 403 << 0;
    QTest::newRow("customer on the staff list") << "alice"
                                                << "POST"
                                                << "ops.device.list.json" << QByteArray() << 200 << 403 << 0;
    // The one row where the HTTP status changes as well; the other refusals keep 200 and put the
    // reason in the code.
    QTest::newRow("staff list by GET") << "staff"
                                       << "GET"
                                       << "ops.device.list.json" << QByteArray() << 405 << 405 << 0;
}

void tst_SimDeviceLists::refusals()
{
    QFETCH(QString, who);
    QFETCH(QString, method);
    QFETCH(QString, route);
    QFETCH(QByteArray, paging);
    QFETCH(int, httpStatus);
    QFETCH(int, code);
    QFETCH(int, rows);

    const QString token = who == "staff" ? m_staff : who == "alice" ? m_alice : who == "demo" ? "mock-value" : "";
    const QList<QPair<QByteArray, QByteArray>> auth{{"token", token.toUtf8()}};
    // Customer routes are also sent to the admin port here, so the role is judged by the token and
    // not by the port.
    const QString url = m_sim->adminBase() + "/" + route;
    const SimProcess::Reply r =
        method == "GET" ? SimProcess::get(url + "?" + paging, auth) : SimProcess::post(url, paging, kForm, auth);
    QCOMPARE(r.status, httpStatus);
    QCOMPARE(r.json.value("code").toInt(-1), code);
    // The rows column has meaning only for successful pages; a refusal must carry a message
    // instead.
    if (code != 0) {
        QCOMPARE(r.json.value("success"), QJsonValue(false));
        QVERIFY(!r.json.value("msg").toString().isEmpty());
    } else {
        QCOMPARE(rowsOf(r.json).size(), rows);
    }
}

QTEST_GUILESS_MAIN(tst_SimDeviceLists)
#include "tst_sim_device_lists.moc"
