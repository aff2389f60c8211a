// App and package rows as the backend sends them, the jailbreak state of a batch and the automatic
// install profile of an upload.
#include "devices/app_rows.h"
#include "devices/pkg_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// QJsonDocument expects an array or an object at the top level, so the text is wrapped in brackets
// and the first element is taken out again. A bare 7 is parsed as [7] and comes back as the number
// 7.
QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. QFETCH finds a
// column by its name, so name and type must agree in both slots. reviewRow() has no data slot and
// runs once.
class TestPkgAppRows : public QObject {
    Q_OBJECT

private slots:
    void appRows_data()
    {
        // The three lists run in parallel, with one entry per expected row in output order. Empty
        // lists mean that the input gives no rows.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("bundles");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<bool>>("canUninstall");
        // A numeric id is expected back as text, so 123 becomes "123".
        QTest::newRow("numeric id") << R"([{"id":123,"name":"计算器","can_uninstall":true}])" << QStringList{"123"}
                                    << QStringList{"计算器"} << QList<bool>{true};
        // Entry a is dropped for its explicit false, while b stays because a missing flag counts
        // as visible. The row also covers the form with an "apps" object and the spellings
        // bundleId and Name.
        QTest::newRow("visible false is left out, missing is listed")
            << R"({"apps":[{"id":"a","visible":false},{"bundleId":"b","Name":"B"}]})" << QStringList{"b"}
            << QStringList{"B"} << QList<bool>{false};
        // Without a name the bundle stands in for it, and a missing can_uninstall reads as false.
        QTest::newRow("no can_uninstall, no name")
            << R"([{"bundle":"c.d"}])" << QStringList{"c.d"} << QStringList{"c.d"} << QList<bool>{false};
        // The entry under "list" has a usable id, yet it is not picked up: in an object the rows
        // come from "apps".
        QTest::newRow("data without apps")
            << R"({"list":[{"id":"x"}]})" << QStringList{} << QStringList{} << QList<bool>{};
        // A name alone does not make a row, and the number and the string in the array are
        // skipped.
        QTest::newRow("no bundle, not an object")
            << R"([{"name":"nameless"}, 7, "s"])" << QStringList{} << QStringList{} << QList<bool>{};
    }
    void appRows()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, bundles);
        QFETCH(QStringList, names);
        QFETCH(QList<bool>, canUninstall);
        const QVariantList rows = appRowsFromData(json(data.toUtf8().constData()));
        // A failed QCOMPARE leaves the function, so the at(i) calls below stay within the expected
        // lists.
        QCOMPARE(rows.size(), bundles.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap();
            QCOMPARE(row.value("bundle").toString(), bundles.at(i));
            QCOMPARE(row.value("name").toString(), names.at(i));
            QCOMPARE(row.value("canUninstall").toBool(), canUninstall.at(i));
            QCOMPARE(row.value("visible").toBool(), true);
            // contains() is needed here, because value() would give an empty result for a missing
            // key and for an empty URL alike.
            QVERIFY(!row.contains("iconUrl"));
        }
    }

    void shelfRows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // An empty Key counts as missing, so the key comes from Id, with 42 turned into "42".
        QTest::newRow("empty Key, numeric Id") << R"({"Name":"A","Key":"","Id":42,"Size":10})"
                                               << "A"
                                               << "42";
        QTest::newRow("Key wins over Id") << R"({"Name":7,"Key":"k/1.ipa","Id":"x"})"
                                          << "7"
                                          << "k/1.ipa";
        // An object is not turned into text, so this name comes out empty, and so does the key
        // when both of its sources are missing.
        QTest::newRow("neither") << R"({"Name":{}})"
                                 << ""
                                 << "";
    }
    void shelfRows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(QString, key);
        const QVariantMap row = pkgRowFrom(json(entry.toUtf8().constData()).toObject());
        QCOMPARE(row.value("name").toString(), name);
        QCOMPARE(row.value("key").toString(), key);
    }

    void reviewRow()
    {
        // The md5 arrives as a number and is expected as text. The key is filled from objectKey,
        // and a reply without a status reads as 0.
        const QVariantMap row =
            pkgAuditRowFrom(json(R"({"name":"n","md5":12,"objectKey":"o","statusText":"审核中"})").toObject());
        QCOMPARE(row.value("md5").toString(), QStringLiteral("12"));
        QCOMPARE(row.value("key").toString(), QStringLiteral("o"));
        QCOMPARE(row.value("status").toInt(), 0);
        QCOMPARE(row.value("statusText").toString(), QStringLiteral("审核中"));
    }

    void jailbreakKinds_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("mixed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("hint");
        // One differing entry is enough to make the batch mixed, and the type is then -1. Both
        // spellings of the key, jbType and JbType, are read within the same batch.
        QTest::newRow("[0,0,1]") << R"([{"jbType":0},{"JbType":0},{"jbType":1}])" << true << -1
                                 << QStringLiteral("这批里有根和隐根混在一起，拆开再装。");
        // Kind 2 gets the same hint as kind 0 but keeps its own number in type.
        QTest::newRow("[2]") << R"([{"JbType":2}])" << false << 2 << QStringLiteral("这批是有根，只列出相容的包。");
        QTest::newRow("[1]") << R"([{"jbType":1},{"jbType":1}])" << false << 1
                             << QStringLiteral("这批是隐根，只列出相容的包。");
        QTest::newRow("neither key reads 0")
            << R"([{"sbid":"9"}])" << false << 0 << QStringLiteral("这批是有根，只列出相容的包。");
        // An empty batch has type -1 like a mixed one, so the mixed flag and the empty hint tell
        // the two apart.
        QTest::newRow("[]") << "[]" << false << -1 << QString();
    }
    void jailbreakKinds()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, mixed);
        QFETCH(int, type);
        QFETCH(QString, hint);
        const JailbreakState state = jailbreakStateFrom(json(kinds.toUtf8().constData()).toArray());
        QCOMPARE(state.mixed, mixed);
        QCOMPARE(state.type, type);
        QCOMPARE(state.hint, hint);
    }

    void profiles_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("jbType");
        QTest::addColumn<QString>("sent");
        // The word is matched with its case, so AUTO passes through as if it were a chosen
        // profile, although the file is an .ipa.
        QTest::newRow("AUTO is not automatic") << "AUTO"
                                               << "a.ipa" << 1 << "AUTO";
        // An empty profile means automatic. The extension is matched without regard to case, and
        // kind 1 gives the roothide prefix.
        QTest::newRow("empty, .IPA on roothide") << ""
                                                 << "APP.IPA" << 1 << "roothide_ipa";
        // Blanks are trimmed before the comparison with auto. Kind -1, which a mixed or empty
        // batch yields, falls back to rootful.
        QTest::newRow("auto, .plug, unknown kind") << " auto "
                                                   << "x.plug" << -1 << "rootful_plug";
        QTest::newRow("auto, anything else is deb") << "auto"
                                                    << "x.deb" << 0 << "rootful_deb";
        // A chosen profile wins over what the file and the kind would give, here rootful_ipa. It
        // is merely trimmed.
        QTest::newRow("chosen profile kept") << " roothide_deb "
                                             << "x.ipa" << 0 << "roothide_deb";
    }
    void profiles()
    {
        QFETCH(QString, profile);
        QFETCH(QString, file);
        QFETCH(int, jbType);
        QFETCH(QString, sent);
        QCOMPARE(uploadInstallProfile(profile, file, jbType), sent);
    }
};

QTEST_GUILESS_MAIN(TestPkgAppRows)
#include "tst_pkg_app_rows.moc"
