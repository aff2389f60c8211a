// The workbench page over a small fleet fixture: the card's pill and id line and the page's counts for
// each kind of status and probe value, counts that follow in-place changes and always equal a full
// rebuild, the grid's shape for empty and small fleets, and the menu's clamping at the page edges.
#include "app/AppController.h"
#include "app/qml_setup.h"
#include "core/ThemeManager.h"
#include "quick_items.h"
#include "shell_scene.h"

#include <QAbstractListModel>
#include <QDate>
#include <QQmlContext>
#include <QQuickView>
#include <QTest>
#include <algorithm>

using kvtest::findItem;

namespace {

// The roles and calls of the device model the page reads, with statuses and probes that a test can
// change in place (the device model itself changes them only by reloading).
class FleetFixture : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The numbers leave gaps at +3, +6 and +8, for which data() answers with an invalid QVariant.
    // QML reaches a role by its name in roleNames(), while dataChanged carries the number, so a
    // role added here needs an entry in both functions.
    enum {
        IdRole = Qt::UserRole + 1,
        NameRole,
        StatusRole = Qt::UserRole + 4,
        SelectedRole,
        CastOpenRole = Qt::UserRole + 7,
        ProbeRole = Qt::UserRole + 9
    };
    // An aggregate whose defaults describe a plain online device without a date. Field order
    // matters: oneDevice() fills id, status, probe and castOpen by position and numbered() gives
    // the id alone, so a field inserted before castOpen would shift those values.
    struct Device {
        QString id;
        QString status = QStringLiteral("-");
        QString probe;
        bool castOpen = false;
        bool selected = false;
    };

    int count() const { return int(devices.size()); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // isValid() already rules out negative rows and columns, so the upper bound is what
        // remains to be checked.
        if (!index.isValid() || index.row() >= count())
            return {};
        const Device& d = devices[index.row()];
        switch (role) {
        case IdRole:
        case NameRole:
            return d.id;
        case StatusRole:
            return d.status;
        case SelectedRole:
            return d.selected;
        case CastOpenRole:
            return d.castOpen;
        case ProbeRole:
            return d.probe;
        }
        return {};
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{IdRole, "deviceId"},       {NameRole, "name"},         {StatusRole, "status"},
                {SelectedRole, "selected"}, {CastOpenRole, "castOpen"}, {ProbeRole, "probeSeverity"}};
    }
    // Unlike change(), this accepts a row out of range and answers with an empty string, so -1 or
    // count() can be passed.
    Q_INVOKABLE QString idAt(int row) const { return row >= 0 && row < count() ? devices[row].id : QString(); }
    Q_INVOKABLE QString nameAt(int row) const { return idAt(row); }

    void fill(QList<Device> list)
    {
        beginResetModel();
        devices = std::move(list);
        endResetModel();
        emit countChanged();
    }
    // As the model re-sorts: the rows reordered in one reset, then countChanged and sortChanged.
    void reverse()
    {
        beginResetModel();
        std::reverse(devices.begin(), devices.end());
        endResetModel();
        emit countChanged();
        emit sortChanged();
    }
    template <typename Change>
    void change(int row, int role, Change apply)
    {
        apply(devices[row]);
        emit dataChanged(index(row), index(row), {role});
    }

    // Public so that a test can alter a device without any signal, as
    // inPlaceChangesMoveTheCounts() does to prove that a value was not read again.
    QList<Device> devices;

signals:
    void countChanged();
    void sortChanged();
};

// Builds n devices with consecutive ids and default values: numbered(3) gives 5100, 5101 and 5102,
// all online and not casting.
QList<FleetFixture::Device> numbered(int n)
{
    QList<FleetFixture::Device> list;
    for (int i = 0; i < n; ++i)
        list.append({QString::number(5100 + i)});
    return list;
}

// Dates are relative to the local current day, so an expected text such as "剩 5 天" holds on
// whatever day the test runs. The time of day is fixed at 08:00:00.
QString dayText(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00");
}

}  // namespace

class TestHomePage : public QObject {
    Q_OBJECT

    ThemeManager theme;
    AppController app;
    FleetFixture fleet;
    // Declared last and therefore destroyed first, while the fleet, the controller and the theme
    // that its QML refers to still exist.
    std::unique_ptr<QQuickView> view;

    QQuickItem* page() const { return view->rootObject(); }
    // A property that the page lacks reads as 0 here, since an invalid QVariant converts to 0.
    int count(const char* name) const { return page()->property(name).toInt(); }
    QQuickItem* card(int slot) const { return findItem(page(), QStringLiteral("homeCard%1").arg(slot)); }
    // A missing item yields an empty string instead of a null dereference, so a comparison with a
    // non-empty expectation fails with a readable message.
    QString text(QQuickItem* in, const char* name) const
    {
        QQuickItem* it = findItem(in, QString::fromLatin1(name));
        return it ? it->property("text").toString() : QString();
    }
    // The order online, offline, expiring, casting is shared with the expected lists in the tests,
    // and oneDevice() reads the casting count at index 3.
    QList<int> counts() const
    {
        return {count("onlineCnt"), count("offlineCnt"), count("expiringCnt"), count("castingCnt")};
    }

private slots:
    void initTestCase()
    {
        // Types have to be registered and context objects set before setSource(), because the QML
        // resolves its imports and evaluates its first bindings while it loads.
        registerShellQmlTypes();
        view = std::make_unique<QQuickView>();
        setShellContextObjects(view->rootContext(), &app, &theme);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/KvPc/HomePage.qml")));
        QVERIFY(page());
        page()->setProperty("devices", QVariant::fromValue<QObject*>(&fleet));
        // The root item follows the view's size, so the page becomes 1068 by 708. The expected
        // positions in menuClamping_data() are worked out from these two numbers.
        view->resize(1068, 708);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // The rows fix the pill's precedence: an open cast wins over a fault, a fault over a past
    // date, and a past date over plain online. The counts are not exclusive, since one device can
    // be both online and expiring, or both offline and casting.
    void oneDevice_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("castOpen");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("idLine");
        QTest::addColumn<QList<int>>("counts");  // online, offline, expiring, casting

        const QList<int> online{1, 0, 0, 0};
        QTest::newRow("dash") << "-"
                              << "" << false << "在线"
                              << "#5100" << online;
        // A date of today still has 0 days left, which counts as expiring and not as past.
        QTest::newRow("today") << dayText(0) << "" << false << "在线"
                               << "#5100 · 剩 0 天" << QList<int>{1, 0, 1, 0};
        QTest::newRow("five days, inside other text") << "租期至 " + dayText(5) + " 止"
                                                      << "" << false << "在线"
                                                      << "#5100 · 剩 5 天" << QList<int>{1, 0, 1, 0};
        // Eight days are still written on the id line but no longer count as expiring, while five
        // days do, so the limit lies between these two rows.
        QTest::newRow("eight days") << dayText(8) << "" << false << "在线"
                                    << "#5100 · 剩 8 天" << online;
        QTest::newRow("no date") << "长期"
                                 << "" << false << "在线"
                                 << "#5100" << online;
        // A past date changes the pill and drops the days from the id line, yet the device stays
        // in the online count and leaves the expiring one.
        QTest::newRow("past") << dayText(-1) << "" << false << "到期"
                              << "#5100" << online;
        QTest::newRow("past with a cast open") << dayText(-1) << "" << true << "出画"
                                               << "#5100" << QList<int>{1, 0, 0, 1};
        QTest::newRow("past and offline") << dayText(-1) << "掉线" << false << "维护中"
                                          << "#5100" << QList<int>{0, 1, 0, 0};
        QTest::newRow("严重 with blanks") << "-"
                                          << "  严重 " << false << "维护中"
                                          << "#5100" << QList<int>{0, 1, 0, 0};
        QTest::newRow("重大 with a tab") << "-"
                                         << "重大\t" << false << "维护中"
                                         << "#5100" << QList<int>{0, 1, 0, 0};
        // The probe text contains "掉线" without being equal to it, so matching by substring would
        // wrongly make this device offline.
        QTest::newRow("a suspected fault is online") << "-"
                                                     << "疑似掉线" << false << "在线"
                                                     << "#5100" << online;
        QTest::newRow("offline with a cast open") << "-"
                                                  << "掉线" << true << "出画"
                                                  << "#5100" << QList<int>{0, 1, 0, 1};
    }

    void oneDevice()
    {
        QFETCH(QString, status);
        QFETCH(QString, probe);
        QFETCH(bool, castOpen);
        QFETCH(QString, pill);
        QFETCH(QString, idLine);
        QFETCH(QList<int>, counts);

        // Values go in by position as id, status, probe and castOpen; selected keeps its default.
        fleet.fill({{QStringLiteral("5100"), status, probe, castOpen}});
        QTRY_VERIFY(card(0));
        QCOMPARE(text(card(0), "homePill"), pill);
        QCOMPARE(text(card(0), "homeIdLine"), idLine);
        // The fixture's name role returns the id, 5100, yet the card has to show the text for an
        // unnamed device.
        QCOMPARE(text(card(0), "homeNickname"), QStringLiteral("未命名"));
        // QFETCH declares a local variable called counts that hides the member function, hence the
        // explicit this.
        QCOMPARE(this->counts(), counts);
        QCOMPARE(findItem(page(), QStringLiteral("castingLine"))->isVisible(), counts[3] > 0);
    }

    // Counts follow in-place changes of the counted roles and equal a full rebuild afterwards; a tick
    // changes no count.
    void inPlaceChangesMoveTheCounts()
    {
        fleet.fill(numbered(6));
        QTRY_COMPARE(count("visibleCount"), 6);
        QCOMPARE(counts(), (QList<int>{6, 0, 0, 0}));

        // Each comparison follows its change without waiting, so the page has to update its counts
        // while dataChanged is being emitted. Three days left adds to expiring and leaves online
        // at 6.
        fleet.change(2, FleetFixture::StatusRole, [](auto& d) { d.status = dayText(3); });
        QCOMPARE(counts(), (QList<int>{6, 0, 1, 0}));
        fleet.change(4, FleetFixture::ProbeRole, [](auto& d) { d.probe = QStringLiteral("掉线"); });
        QCOMPARE(counts(), (QList<int>{5, 1, 1, 0}));
        fleet.change(5, FleetFixture::CastOpenRole, [](auto& d) { d.castOpen = true; });
        QCOMPARE(counts(), (QList<int>{5, 1, 1, 1}));
        // Moving the date from three days ahead to two days back takes the device out of expiring,
        // while online stays at 5.
        fleet.change(2, FleetFixture::StatusRole, [](auto& d) { d.status = dayText(-2); });
        QCOMPARE(counts(), (QList<int>{5, 1, 0, 1}));
        // A tick names only its own role: a probe changed behind the page's back is not read again,
        // which shows that the tick made the page read nothing.
        fleet.devices[1].probe = QStringLiteral("严重");
        // Had the page read row 1 again, its new probe would have turned the counts into 4, 2, 0,
        // 1.
        fleet.change(1, FleetFixture::SelectedRole, [](auto& d) { d.selected = true; });
        QCOMPARE(counts(), (QList<int>{5, 1, 0, 1}));

        // The silent probe edit is undone first, because the rebuild reads the rows afresh and
        // would otherwise count row 1 as offline and differ from the incremental result.
        fleet.devices[1].probe.clear();
        const QList<int> incremental = counts();
        QMetaObject::invokeMethod(page(), "rebuildStatusMap");
        QCOMPARE(counts(), incremental);
    }

    // A re-sort moves rows without changing a count; a counted change after it lands on the row
    // that is there now.
    void reSortKeepsTheCounts()
    {
        QList<FleetFixture::Device> rows = numbered(6);
        rows[0].status = dayText(3);
        fleet.fill(rows);
        QTRY_COMPARE(counts(), (QList<int>{6, 0, 1, 0}));
        fleet.reverse();
        QTRY_COMPARE(text(card(0), "homeIdLine"), QStringLiteral("#") + fleet.devices[0].id);
        QCOMPARE(counts(), (QList<int>{6, 0, 1, 0}));
        fleet.change(0, FleetFixture::CastOpenRole, [](auto& d) { d.castOpen = true; });
        QCOMPARE(counts(), (QList<int>{6, 0, 1, 1}));
        fleet.change(5, FleetFixture::StatusRole, [](auto& d) { d.status = QStringLiteral("-"); });
        QCOMPARE(counts(), (QList<int>{6, 0, 0, 1}));
    }

    // The empty state has its own height, and one to four devices share another. Going from three
    // devices to four hides the buy tip.
    void gridShape_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<qreal>("gridHeight");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("buyTip");
        QTest::addColumn<QString>("expiryText");

        // Qt Test checks the type of each value against its column at run time, so the heights are
        // written as 220.0 and not as the int 220.
        QTest::newRow("none") << 0 << 220.0 << true << false << "暂无设备";
        QTest::newRow("one") << 1 << 256.0 << false << true << "所有设备状态良好";
        QTest::newRow("three") << 3 << 256.0 << false << true << "所有设备状态良好";
        QTest::newRow("four") << 4 << 256.0 << false << false << "所有设备状态良好";
    }

    void gridShape()
    {
        QFETCH(int, devices);
        QFETCH(qreal, gridHeight);
        QFETCH(bool, empty);
        QFETCH(bool, buyTip);
        QFETCH(QString, expiryText);

        fleet.fill(numbered(devices));
        // The previous row or test leaves its own devices behind, so the page has to reach the new
        // count before its shape is measured.
        QTRY_COMPARE(count("visibleCount"), devices);
        QQuickItem* grid = findItem(page(), QStringLiteral("homeGrid"));
        QCOMPARE(grid->height(), gridHeight);
        QCOMPARE(findItem(page(), QStringLiteral("homeEmpty"))->isVisible(), empty);
        QCOMPARE(findItem(page(), QStringLiteral("buyTip"))->isVisible(), buyTip);
        QCOMPARE(text(page(), "expiryText"), expiryText);
        QCOMPARE(text(page(), "myDevicesCaption"), QStringLiteral("%1 台 · 点卡出画").arg(devices));
    }

    void menuClamping_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("placed");

        QTest::newRow("inside") << QPointF(300, 200) << QPointF(300, 200);
        QTest::newRow("above and left of the page") << QPointF(-40, -10) << QPointF(4, 4);
        // On the 1068 by 708 page the expected corner is 1068 - 210 = 858 across and 708 - 180 =
        // 528 down. Above and to the left, the limit is 4 on both axes.
        QTest::newRow("past the right and bottom edges") << QPointF(1060, 700) << QPointF(1068 - 210, 708 - 180);
    }

    void menuClamping()
    {
        QFETCH(QPointF, at);
        QFETCH(QPointF, placed);

        QQuickItem* menu = findItem(page(), QStringLiteral("homeMenu"));
        // Untyped parameters of a QML function are QVariants, so each argument is wrapped as one.
        // The page itself is passed as the reference item, so the point is already in page
        // coordinates and (300, 200) stays where it is.
        QMetaObject::invokeMethod(page(), "openMenuAt", Q_ARG(QVariant, QStringLiteral("5100")),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(page())), Q_ARG(QVariant, at.x()),
                                  Q_ARG(QVariant, at.y()));
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->position(), placed);
        QCOMPARE(menu->property("sbid").toString(), QStringLiteral("5100"));
        // Closes the menu so that the next row's visibility check cannot be satisfied by this
        // row's menu.
        QMetaObject::invokeMethod(menu, "close");
    }
};

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
