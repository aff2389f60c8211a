// kv-render-page against kv-sim: with a sign-in, the update notice that the manifest offers at start
// is drawn over the signed-in shell (the window must exist before the sign-in lets the reply in).
#include "sim_process.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kvtest::SimProcess;

class TestRenderPage : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("o-pw")}}, .devices = 2}};
    QTemporaryDir m_out;

    // Renders a page signed in as ops; the image, null when the tool failed.
    QImage render(const QStringList& pageArgs)
    {
        const QString png = m_out.filePath(pageArgs.join(u'-').remove(u'/').remove(u':') + QStringLiteral(".png"));
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-render-page"),
                   QStringList(pageArgs) << QStringLiteral("--theme") << QStringLiteral("light")
                                         << QStringLiteral("--settle") << QStringLiteral("300")
                                         << QStringLiteral("--api") << sim.adminBase() << QStringLiteral("--user")
                                         << QStringLiteral("ops") << QStringLiteral("--pass") << QStringLiteral("o-pw")
                                         << QStringLiteral("--out") << png);
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return {};
        return QImage(png);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const QJsonObject entry{{"channel", "pc-win"}, {"track", "website"}, {"oem", "official"},
                                {"version", "0.2.0"},  {"url", "{package}"}, {"sha256", "{sha256}"}};
        const QString settings = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.userPort());
        QCOMPARE(SimProcess::post(settings, QJsonDocument(QJsonObject{{"entries", QJsonArray{entry}}}).toJson(),
                                  "application/json")
                     .status,
                 200);
    }

    // The modal notice dims the whole window around its card; the same shell without it does not.
    void noticeOverTheSignedInShell()
    {
        const QString manifest = QStringLiteral("http://127.0.0.1:%1/client-update/version.json").arg(sim.userPort());
        const QImage notice =
            render({QStringLiteral("--page"), QStringLiteral("notice"), QStringLiteral("--manifest"), manifest});
        const QImage plain = render({QStringLiteral("--page"), QStringLiteral("home")});
        QVERIFY(!notice.isNull() && !plain.isNull());
        QCOMPARE(notice.size(), plain.size());
        for (const QPoint corner : {QPoint(4, notice.height() - 4), QPoint(notice.width() - 4, notice.height() - 4)}) {
            const int dimmed = qGray(notice.pixel(corner));
            const int bright = qGray(plain.pixel(corner));
            QVERIFY2(dimmed + 20 < bright, qPrintable(QStringLiteral("%1 against %2").arg(dimmed).arg(bright)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRenderPage)
#include "tst_render_page.moc"
