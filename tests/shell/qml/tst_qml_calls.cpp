// Every member the shell's QML reaches on app, Theme, app.devices and app.devices.wall exists on the
// C++ object behind it, and every QML/JS file it names by string exists, unless the name is on
// qml_pending_names.txt beside this test; names on that list that exist now, or that nothing uses, fail.
#include "qml_call_check.h"
#include "qml_call_scan.h"

#include "app/AppController.h"
#include "core/ThemeManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdio>

namespace {

// Compares names found in QML source text with the C++ meta-objects, without running any QML.
// scanQmlSource() collects the uses reachable from these root names, and checkQmlUses() matches
// them with rootObjects(), the set of known files and the pending list. The resulting report holds
// missing, stale and malformed names. One test does this for the real source tree, while the
// fixtures feed short snippets through the same two calls to pin down what counts as a use. A root
// added here needs its class in rootObjects() as well.
const QStringList kRoots{QStringLiteral("app"), QStringLiteral("Theme")};

QHash<QString, const QMetaObject*> rootObjects()
{
    // Static meta-objects are enough to look names up, so neither an AppController nor a
    // ThemeManager has to be created.
    return {{QStringLiteral("app"), &AppController::staticMetaObject},
            {QStringLiteral("Theme"), &ThemeManager::staticMetaObject}};
}

QString readText(const QString& path)
{
    QFile file(path);
    // An unreadable file ends the whole run. An empty string returned instead would pass for a
    // source without uses, or for an empty pending list.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class TestQmlCalls : public QObject {
    Q_OBJECT

private slots:
    void shellQmlResolves()
    {
        // The test reads the source tree, so the environment has to say where it lies.
        const QString source = qEnvironmentVariable("KV_SOURCE_DIR");
        QVERIFY(!source.isEmpty());
        const QDir qmlDir(source + QStringLiteral("/shell/qml"));
        const QString listPath = QStringLiteral("tests/shell/qml/qml_pending_names.txt");
        QList<QmlSourceScan> scans;
        QSet<QString> files;
        QDirIterator it(qmlDir.path(), {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Names are taken relative to the QML directory, which makes the top-level window
            // plain "Main.qml". The same form serves the file set and the places named in
            // messages.
            const QString name = qmlDir.relativeFilePath(path);
            files.insert(name);
            scans.append(scanQmlSource(name, readText(path), kRoots));
        }
        // Guards against a wrong directory: a walk that finds no files would have no missing names
        // to report.
        QVERIFY(files.contains(QStringLiteral("Main.qml")));
        const QmlCallReport report = checkQmlUses(scans, rootObjects(), files, readText(source + u'/' + listPath));
        // Test messages are cut at a line's length; the lists go to stderr whole.
        if (!report.ok())
            std::fputs(qPrintable(report.describe(listPath)), stderr);
        QVERIFY2(report.ok(), "QML names out of step with the C++ objects or the list: see above");
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<QStringList>("missing");
        // The stale column holds names that should leave the pending list, because they exist by
        // now or because nothing uses them.
        QTest::addColumn<QStringList>("stale");

        const QString none;
        // Members of app.devices and app.devices.wall are looked up too, but the check ends at
        // plain values: the .r of Theme.primary and the indexOf of app.toast are not reported.
        QTest::newRow("known names") << "Item {\n"
                                        "            width: Theme.hControl; visible: app.loggedIn && app.devices.count "
                                        "> 0 && app.devices.wall.count >= 0\n"
                                        "            Component.onCompleted: { app.navigate(\"home\"); "
                                        "app.devices.selectWall(true); Theme.clearToast() }\n"
                                        "            color: Theme.primary.r > 0 ? \"red\" : \"blue\"\n"
                                        "            property string t: app.toast.indexOf(\"x\") >= 0 ? \"a\" : \"b\"\n"
                                        "        }"
                                     << none << QStringList() << QStringList();
        QTest::newRow("unknown call") << "Item { Component.onCompleted: app.noSuchThing() }" << none
                                      << QStringList{"app.noSuchThing"} << QStringList();
        // Expected names are in sorted order, not source order, and capitals sort first:
        // Theme.noSuchColor comes before app.noSuchWidth although the snippet uses it second.
        QTest::newRow("unknown property") << "Item { width: app.noSuchWidth; color: Theme.noSuchColor }" << none
                                          << QStringList{"Theme.noSuchColor", "app.noSuchWidth"} << QStringList();
        // The kind of use counts as well as the name: busy exists as a property, but calling it
        // from QML is reported.
        QTest::newRow("property called as a method")
            << "Item { Component.onCompleted: app.busy() }" << none << QStringList{"app.busy"} << QStringList();
        QTest::newRow("unknown member of the models")
            << "Item { x: app.devices.noSuchRow(1); y: app.devices.wall.noSuchFilter }" << none
            << QStringList{"app.devices.noSuchRow", "app.devices.wall.noSuchFilter"} << QStringList();
        // fixtures() declares Real.qml as an existing file, so just the other page is missing.
        QTest::newRow("missing page")
            << "Item { Loader { source: \"NoSuchPage.qml\" } Loader { source: \"Real.qml\" } }" << none
            << QStringList{"NoSuchPage.qml"} << QStringList();
        QTest::newRow("missing script") << "import \"NoSuch.js\" as NoSuch\nItem {}" << none << QStringList{"NoSuch.js"}
                                        << QStringList();
        // An alias stands for the object it was set from: devices in f(), a in h(), and wallModel
        // even when read inside g(). A local variable hides an outer meaning, so in g() devices is
        // the number 3 and its toFixed is not looked up.
        QTest::newRow("local names for the objects")
            << "Item {\n"
               "            readonly property var wallModel: app.devices.wall\n"
               "            function f() { const devices = app.devices; devices.leaseIdleAt(0); return "
               "devices.noSuchAt(0); }\n"
               "            function g() { let devices = 3; return devices.toFixed(1) + wallModel.noSuchMode; }\n"
               "            function h() { var a = app; a.refreshDevices(); a.noSuchRefresh(); }\n"
               "        }"
            << none << QStringList{"app.devices.noSuchAt", "app.devices.wall.noSuchMode", "app.noSuchRefresh"}
            << QStringList();
        // A handler is turned back into its signal: onNoSuchChanged on app becomes
        // app.noSuchChanged. The target decides which object is searched, and a Connections block
        // with an unknown target is ignored.
        QTest::newRow("signal handlers") << "Item {\n"
                                            "            Connections { target: app; function onLoggedInChanged() {} "
                                            "function onNoSuchChanged() {} }\n"
                                            "            Connections { target: app.devices; onNoSuchSignal: {} }\n"
                                            "            Connections { target: other; function onNoSuchChanged() {} }\n"
                                            "        }"
                                         << none << QStringList{"app.devices.noSuchSignal", "app.noSuchChanged"}
                                         << QStringList();
        // onBusy would need a signal called busy. The property of that name does not satisfy it.
        QTest::newRow("handler of a property name")
            << "Connections { target: app; function onBusy() {} }" << none << QStringList{"app.busy"} << QStringList();
        // None of these is a use: comments, a file name inside a sentence, the plain text of a
        // template, a regular expression, or app and Theme reached as members of some other
        // object.
        QTest::newRow("comments, strings and other objects")
            << "Item {\n"
               "            // app.noSuchThing()\n"
               "            /* Theme.noSuchColor */\n"
               "            property string a: \"app.noSuchText and NoSuchPage.qml inside a sentence\"\n"
               "            property var b: `${app.loggedIn} app.noSuchTemplateText`\n"
               "            property var c: /app.noSuch\"Regex/\n"
               "            property var d: root.app.noSuchOther + other.Theme.noSuch\n"
               "        }"
            << none << QStringList() << QStringList();
        // The counterpart of the row above: inside a template, the part between ${ and } is code
        // and is checked.
        QTest::newRow("template code is checked") << "Item { property var b: `${app.noSuchInTemplate}` }" << none
                                                  << QStringList{"app.noSuchInTemplate"} << QStringList();
        // A list line is the name followed by a note, and a line starting with # is a comment.
        // Listed names are left out of the missing ones for as long as they are used and do not
        // exist.
        QTest::newRow("listed names pass")
            << "Item { Loader { source: \"NoSuchPage.qml\" } x: app.noSuchThing() }"
            << "# waiting\napp.noSuchThing  Fixture.qml x\nNoSuchPage.qml  Fixture.qml Loader\n"
            << QStringList() << QStringList();
        // The three reasons for going stale: a method that exists, a file that exists and a name
        // nobody uses. The result is sorted, so Real.qml comes first although it is second in the
        // list.
        QTest::newRow("listed names that exist or go unused")
            << "Item { Loader { source: \"Real.qml\" } x: app.navigate(\"x\") }"
            << "app.navigate  Fixture.qml x\nReal.qml  Fixture.qml Loader\napp.noSuchUnused  nothing any more\n"
            << QStringList() << QStringList{"Real.qml", "app.navigate", "app.noSuchUnused"};
    }

    void fixtures()
    {
        QFETCH(QString, qml);
        QFETCH(QString, pending);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, stale);
        const QSet<QString> files{QStringLiteral("Fixture.qml"), QStringLiteral("Real.qml")};
        const QmlCallReport report =
            checkQmlUses({scanQmlSource(QStringLiteral("Fixture.qml"), qml, kRoots)}, rootObjects(), files, pending);
        QCOMPARE(report.missingNames(), missing);
        QCOMPARE(report.staleNames(), stale);
        QVERIFY(report.malformed.isEmpty());
        // With no malformed lines, ok() has to be true exactly when both lists are empty, so each
        // row also tests the verdict.
        QCOMPARE(report.ok(), missing.isEmpty() && stale.isEmpty());
    }

    // The failure message names the exact lines to add and to remove, and where each missing name is used.
    void failureMessage()
    {
        const QString qml = QStringLiteral("Item {\n  x: app.noSuchThing()\n}");
        // The list has one stale line and one without a note, and the snippet adds one missing
        // name, so a single report covers all three kinds of trouble.
        const QmlCallReport report = checkQmlUses({scanQmlSource(QStringLiteral("Fixture.qml"), qml, kRoots)},
                                                  rootObjects(), {}, QStringLiteral("app.navigate  waits\nbare\n"));
        QVERIFY(!report.ok());
        const QString text = report.describe(QStringLiteral("list.txt"));
        QVERIFY2(text.contains(QStringLiteral("add these lines to list.txt")), qPrintable(text));
        // The call is on the second line of the snippet, hence ":2". The suggested line has the
        // list's own format, a name and then a note, so it can be pasted in as it is.
        QVERIFY2(text.contains(QStringLiteral("app.noSuchThing  first used at Fixture.qml:2 (call)")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Remove these lines from list.txt:\n  app.navigate  now exists")),
                 qPrintable(text));
        // A name without a note is malformed, so each pending name has to say what it waits for.
        QCOMPARE(report.malformed, QStringList{QStringLiteral("bare")});
    }
};

// Runs without a GUI application, since the checks need just source text and static meta-objects.
QTEST_GUILESS_MAIN(TestQmlCalls)
#include "tst_qml_calls.moc"
