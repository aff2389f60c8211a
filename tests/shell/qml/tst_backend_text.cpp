// Text from kv-sim and from the user drawn by the real shell: a device name, a staff remark, a folder
// name, a package name, a chat message and a backend "msg" in a toast, each holding bold markup and an
// image on a loopback port. Every item showing one draws it as plain text and nothing is fetched.
#include "shell_window.h"
#include "sim_process.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace kvtest;

namespace {

const QString kStaff = QStringLiteral("ops");
const QString kStaffPass = QStringLiteral("staff-pw");
const QString kCustomer = QStringLiteral("alice");
const QString kCustomerPass = QStringLiteral("cust-pw");

// Takes HTTP requests on a loopback port and keeps the path of each; answers 404.
class ProbeServer : public QObject {
public:
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    const QList<QByteArray> request = socket->readLine().split(' ');
                    paths << QString::fromLatin1(request.value(1));
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

    int connections = 0;
    QStringList paths;

private:
    QTcpServer m_server;
};

enum class Source { DeviceName, Remark, FolderName, PackageName, ChatMessage, ToastMsg };

// Every visible text item under root whose text holds marker.
QList<QQuickItem*> markedTexts(QQuickItem* root, const QString& marker)
{
    QList<QQuickItem*> found;
    const auto visit = [&](auto&& self, QQuickItem* it) -> void {
        if (!it->isVisible())
            return;
        if (it->inherits("QQuickText") && it->property("text").toString().contains(marker))
            found << it;
        for (QQuickItem* child : it->childItems())
            self(self, child);
    };
    visit(visit, root);
    return found;
}

QString describe(QQuickItem* item)
{
    QString path;
    for (QQuickItem* it = item; it; it = it->parentItem())
        if (!it->objectName().isEmpty())
            path = it->objectName() + (path.isEmpty() ? QString() : QStringLiteral("/") + path);
    return path + QStringLiteral(" \"") + item->property("text").toString() + u'"';
}

}  // namespace

Q_DECLARE_METATYPE(Source)

class TestBackendText : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{kStaff, kStaffPass}}, .customers = {{kCustomer, kCustomerPass}}, .devices = 12}};
    ProbeServer probe;
    QString marker;
    std::unique_ptr<ShellWindow> ui;
    QString uiUser;
    int controls = 0;  // control images fetched so far

    // The shell signed in as user (the window of the previous rows when it is the same account).
    ShellWindow* shellOf(const QString& user, const QString& pass)
    {
        if (ui && uiUser == user)
            return ui.get();
        ui.reset();
        auto fresh = std::make_unique<ShellWindow>();
        if (!fresh->load())
            return nullptr;
        fresh->app.setAdvancedOpen(true);
        fresh->app.setApiBase(user == kStaff ? sim.adminBase() : sim.userBase());
        fresh->app.setUsername(user);
        fresh->app.login(pass);
        if (!QTest::qWaitFor([&] { return fresh->app.deviceModel()->rowCount() > 0 && !fresh->app.busy(); }, 15000))
            return nullptr;
        fresh->app.navigate(QStringLiteral("devices"));
        if (!fresh->waitItem(QStringLiteral("deviceWall"), 10000))
            return nullptr;
        ui = std::move(fresh);
        uiUser = user;
        return ui.get();
    }

    // A device of the account's own, not one lent to it.
    static QString ownDevice(ShellWindow& shell)
    {
        DeviceListModel* devices = shell.app.deviceModel();
        for (int row = 0; row < devices->rowCount(); ++row)
            if (!shell.app.isSharedOf(devices->idAt(row)))
                return devices->idAt(row);
        return {};
    }

    // Sends a form straight to kv-sim, as another client of the account would; true when it succeeds.
    bool sendForm(const QString& base, const QString& route, const QString& token,
                  const QList<QPair<QString, QString>>& fields, const QByteArray& verb = "POST")
    {
        QByteArray body;
        for (const auto& [key, value] : fields)
            body += (body.isEmpty() ? "" : "&") + key.toUtf8() + '=' + QUrl::toPercentEncoding(value);
        const SimProcess::Reply reply = SimProcess::post(base + u'/' + route, body, "application/x-www-form-urlencoded",
                                                         {{"token", token.toUtf8()}}, verb);
        return reply.status == 200 && reply.json.value(QStringLiteral("code")).toInt(-1) == 0;
    }

    // Does what puts marker in front of the user and gives the item that shows it.
    QQuickItem* show(Source source, ShellWindow& shell)
    {
        AppController& app = shell.app;
        switch (source) {
        case Source::DeviceName:
            if (!sendForm(sim.userBase(), QStringLiteral("client/device_list"),
                          sim.customerToken(kCustomer, kCustomerPass),
                          {{QStringLiteral("devId"), ownDevice(shell)}, {QStringLiteral("name"), marker}}, "PUT"))
                return nullptr;
            app.refreshDevices();
            return shell.item(QStringLiteral("deviceWall"));
        case Source::Remark:
            if (!sendForm(sim.adminBase(), QStringLiteral("apiphone.setremark.json"),
                          sim.staffToken(kStaff, kStaffPass),
                          {{QStringLiteral("ids"), app.deviceModel()->idAt(0)}, {QStringLiteral("remark"), marker}}))
                return nullptr;
            app.refreshDevices();
            return shell.item(QStringLiteral("deviceWall"));
        case Source::FolderName:
            app.createDeviceGroup(marker);
            return shell.item(QStringLiteral("personalRail"));
        case Source::PackageName: {
            const QJsonObject row{{"Name", marker},
                                  {"Key", "pkgs/public/probe.ipa"},
                                  {"Id", 900},
                                  {"InstallProfile", "unknown"},
                                  {"InstallProfileLabel", "通用"},
                                  {"Size", 1024}};
            if (!sim.addFault({{"route", "client/pkgs"}, {"data", QJsonArray{row}}}))
                return nullptr;
            app.deviceModel()->selectIds({ownDevice(shell)}, false);
            app.promptInstallSelected();
            QObject* picker = shell.window->findChild<QObject*>(QStringLiteral("pkgPick"));
            return picker ? picker->property("contentItem").value<QQuickItem*>() : nullptr;
        }
        case Source::ChatMessage:
            app.openCsDesk();
            app.sendCsText(marker);
            return shell.item(QStringLiteral("supportDrawer"));
        case Source::ToastMsg:
            if (!sim.addFault({{"route", "user/authto"}, {"code", 1}, {"msg", marker}}))
                return nullptr;
            app.authorizeDevice(ownDevice(shell), QStringLiteral("bob"), 24);
            return shell.item(QStringLiteral("toastBox"));
        }
        return nullptr;
    }

    // The width of item's text drawn as plain text in the same font and layout.
    static qreal plainWidth(QQmlEngine& engine, QQuickItem* item)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nText { textFormat: Text.PlainText }", QUrl());
        std::unique_ptr<QObject> plain(component.create());
        for (const char* name : {"font", "wrapMode", "elide", "maximumLineCount", "lineHeight", "lineHeightMode"})
            plain->setProperty(name, item->property(name));
        plain->setProperty("width", item->width());
        plain->setProperty("text", item->property("text"));
        return plain->property("paintedWidth").toReal();
    }

    // Rich text in the same engine fetching an image of its own from the probe port. The engine's image
    // requests leave in order, so once this one has arrived every image asked for before it would have too.
    bool controlFetched(ShellWindow& shell)
    {
        const QString path = QStringLiteral("/control%1").arg(++controls);
        QQmlComponent component(&shell.engine);
        component.setData("import QtQuick\nText { textFormat: Text.RichText }", QUrl());
        std::unique_ptr<QQuickItem> control(qobject_cast<QQuickItem*>(component.create()));
        control->setParentItem(shell.window->contentItem());
        control->setProperty("text", QStringLiteral("<img src=\"http://127.0.0.1:%1%2\">").arg(probe.port()).arg(path));
        return QTest::qWaitFor([&] { return probe.paths.contains(path); }, 10000);
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        QVERIFY(probe.listen());
        marker = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/probe\">").arg(probe.port());
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void drawnAsPlainText_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("user");
        QTest::newRow("device name") << Source::DeviceName << kCustomer;
        QTest::newRow("folder name") << Source::FolderName << kCustomer;
        QTest::newRow("package name") << Source::PackageName << kCustomer;
        QTest::newRow("chat message") << Source::ChatMessage << kCustomer;
        QTest::newRow("reply msg in a toast") << Source::ToastMsg << kCustomer;
        QTest::newRow("staff remark") << Source::Remark << kStaff;
    }

    void drawnAsPlainText()
    {
        QFETCH(Source, source);
        QFETCH(QString, user);
        ShellWindow* shell = shellOf(user, user == kStaff ? kStaffPass : kCustomerPass);
        QVERIFY(shell);
        const qsizetype requestsBefore = probe.paths.size();
        const int connectionsBefore = probe.connections;
        QQuickItem* place = show(source, *shell);
        QVERIFY(place);
        QTRY_VERIFY_WITH_TIMEOUT(!markedTexts(place, marker).isEmpty(), 10000);
        QSignalSpy swapped(shell->window, &QQuickWindow::frameSwapped);
        shell->window->update();
        QVERIFY(swapped.wait(5000));

        QStringList faults;
        for (QQuickItem* item : markedTexts(place, marker)) {
            if (const int format = item->property("textFormat").toInt(); format != 0)  // Text.PlainText
                faults << QStringLiteral("format %1: %2").arg(format).arg(describe(item));
            if (const qreal painted = item->property("paintedWidth").toReal(), plain = plainWidth(shell->engine, item);
                !qFuzzyCompare(painted, plain))
                faults << QStringLiteral("%1 px wide, plain %2: %3").arg(painted).arg(plain).arg(describe(item));
        }
        QVERIFY(controlFetched(*shell));
        // The control's request alone, on a connection of its own.
        if (const QStringList requests = probe.paths.mid(requestsBefore);
            requests.size() != 1 || probe.connections != connectionsBefore + 1)
            faults << QStringLiteral("%1 connections to the probe port for %2")
                          .arg(probe.connections - connectionsBefore)
                          .arg(requests.join(u' '));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        shell->app.clearToast();
    }

    void cleanupTestCase() { ui.reset(); }
};

QTEST_MAIN(TestBackendText)
#include "tst_backend_text.moc"
