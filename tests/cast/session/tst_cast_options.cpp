// The viewer's configuration: environment first, then the command line, with its number and
// position rules, the stream-size normalisation and the role rule.
#include "cast/session/cast_config.h"

#include <QtTest>

#include <map>
#include <string>

using namespace kvcast;

namespace {

// Takes the place of the process environment, so the rows don't depend on the machine. It sits at
// file scope because the lookup function receives nothing but a name.
std::map<std::string, std::string> testEnv;

// Follows getenv: null for a name that isn't set, and an empty string for one that is set to
// nothing. The pointer refers to the string inside testEnv and is good only until that entry is
// changed or cleared.
const char* lookupTestEnv(const char* name)
{
    const auto it = testEnv.find(name);
    return it == testEnv.end() ? nullptr : it->second.c_str();
}

// Bundles the two objects that the environment reader and the option parser fill in turn, so a
// test can check values and token origins from one run.
struct Outcome {
    CastConfig config;
    TokenSources sources;
};

// Runs the whole configuration for one row. Each env entry is split at its first equals sign, so
// "KV_SBID=77" gives the name KV_SBID and the value 77, and a value may itself contain further
// equals signs.
Outcome configure(const QStringList& env, const QStringList& args)
{
    // The map outlives each call, so entries from an earlier row would otherwise leak into this
    // one.
    testEnv.clear();
    for (const QString& pair : env) {
        const auto eq = pair.indexOf('=');
        testEnv[pair.left(eq).toStdString()] = pair.mid(eq + 1).toStdString();
    }
    std::vector<std::string> owned;
    for (const QString& a : args)
        owned.push_back(a.toStdString());
    // The views point into the strings of owned, so they are made only after it is complete: a
    // later push_back could move the strings and leave the views dangling.
    const std::vector<std::string_view> views(owned.begin(), owned.end());
    Outcome out;
    // The environment has to be read first; the parser then writes over the same config, which is
    // what lets the command line win.
    readCastEnvironment(out.config, out.sources, lookupTestEnv);
    parseCastOptions(out.config, out.sources, views);
    return out;
}

}  // namespace

class tst_CastOptions : public QObject {
    Q_OBJECT
private slots:
    void textFields_data();
    void textFields();
    void tokenSources_data();
    void tokenSources();
    void numbers_data();
    void numbers();
    void streamSize_data();
    void streamSize();
    void defaults();
    void roleRule_data();
    void roleRule();
};

void tst_CastOptions::textFields_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("sbid");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("logFile");

    // Taken from the code under test, so the rows state that the default is kept without fixing
    // what it is.
    const QString builtIn = QString::fromStdString(defaultApiBase());
    QTest::newRow("environment alone") << QStringList{"KV_WEB_API=http://e/backend", "KV_SBID=77"} << QStringList{}
                                       << "http://e/backend"
                                       << "77"
                                       << "staff"
                                       << "";
    QTest::newRow("empty environment values keep the defaults")
        << QStringList{"KV_WEB_API=", "KV_SBID="} << QStringList{} << builtIn << ""
        << "staff"
        << "";
    QTest::newRow("command line overrides environment")
        << QStringList{"KV_WEB_API=http://e/backend", "KV_SBID=77"}
        << QStringList{"--api", "http://c/backend", "--sbid", "88"} << "http://c/backend"
        << "88"
        << "staff"
        << "";
    QTest::newRow("--device is --sbid") << QStringList{} << QStringList{"--device", "5-6"} << builtIn << "5-6"
                                        << "staff"
                                        << "";
    // --device and --sbid write the same field, so the order counts across both names and the last
    // value, 3, stays.
    QTest::newRow("later occurrence wins")
        << QStringList{} << QStringList{"--sbid", "1", "--device", "2", "--sbid", "3"} << builtIn << "3"
        << "staff"
        << "";
    // --sbid has no value after it, so it changes nothing and 77 from the environment remains,
    // while the complete pair before it still counts.
    QTest::newRow("name in last position is ignored")
        << QStringList{"KV_SBID=77"} << QStringList{"--role", "user", "--sbid"} << builtIn << "77"
        << "user"
        << "";
    // --log-file takes the next argument whatever it looks like. "--sbid" is thus used up as the
    // file name, "9" is left over as an unknown argument, and the sbid stays empty.
    QTest::newRow("value that looks like an option is taken")
        << QStringList{} << QStringList{"--log-file", "--sbid", "9"} << builtIn << ""
        << "staff"
        << "--sbid";
    // "-x" is skipped alone, so the pair after it is still read. "--SBID" differs in case, its "5"
    // is then skipped as well, and the form with an equals sign is not recognised, which leaves 4.
    QTest::newRow("unknown arguments are skipped one at a time")
        << QStringList{} << QStringList{"-x", "--sbid", "4", "--SBID", "5", "--sbid=6"} << builtIn << "4"
        << "staff"
        << "";
    // An empty value on the command line does replace the earlier one, whereas an empty
    // environment value is ignored.
    QTest::newRow("empty value is stored") << QStringList{"KV_SBID=77"} << QStringList{"--sbid", ""} << builtIn << ""
                                           << "staff"
                                           << "";
}

void tst_CastOptions::textFields()
{
    QFETCH(QString, apiBase);
    QFETCH(QString, sbid);
    QFETCH(QString, role);
    QFETCH(QString, logFile);
    QFETCH(QStringList, env);
    QFETCH(QStringList, args);
    const Outcome o = configure(env, args);
    QCOMPARE(QString::fromStdString(o.config.apiBase), apiBase);
    QCOMPARE(QString::fromStdString(o.config.sbid), sbid);
    QCOMPARE(QString::fromStdString(o.config.role), role);
    QCOMPARE(QString::fromStdString(o.config.logFile), logFile);
}

void tst_CastOptions::tokenSources_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("fromEnv");
    QTest::addColumn<bool>("fromCli");

    QTest::newRow("none") << QStringList{} << QStringList{} << "" << false << false;
    QTest::newRow("environment") << QStringList{"KV_WEB_TOKEN=t-env"} << QStringList{} << "t-env" << true << false;
    QTest::newRow("empty environment") << QStringList{"KV_WEB_TOKEN="} << QStringList{} << "" << false << false;
    // The flags tell where a token was given, not which one won, so both are true although only
    // the command line's is used.
    QTest::newRow("command line over environment")
        << QStringList{"KV_WEB_TOKEN=t-env"} << QStringList{"--token", "t-cli"} << "t-cli" << true << true;
    // The empty value wipes the token but doesn't count as one from the command line. The
    // environment flag stays true even though its token is gone.
    QTest::newRow("empty --token clears it")
        << QStringList{"KV_WEB_TOKEN=t-env"} << QStringList{"--token", ""} << "" << true << false;
    QTest::newRow("--token last is ignored")
        << QStringList{"KV_WEB_TOKEN=t-env"} << QStringList{"--token"} << "t-env" << true << false;
}

void tst_CastOptions::tokenSources()
{
    QFETCH(QString, token);
    QFETCH(bool, fromEnv);
    QFETCH(bool, fromCli);
    QFETCH(QStringList, env);
    QFETCH(QStringList, args);
    const Outcome o = configure(env, args);
    QCOMPARE(QString::fromStdString(o.config.token), token);
    QCOMPARE(o.sources.environment, fromEnv);
    QCOMPARE(o.sources.commandLine, fromCli);
}

void tst_CastOptions::numbers_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("fps");
    QTest::addColumn<quint32>("bps");
    QTest::addColumn<quint64>("shellHwnd");
    QTest::addColumn<quint32>("shellPid");

    QTest::newRow("defaults") << QStringList{} << -1 << 30 << 1800000u << quint64(0) << 0u;
    QTest::newRow("plain") << QStringList{"--slot",      "3",      "--fps",        "60",
                                          "--bps",       "900000", "--shell-hwnd", "18446744073709551615",
                                          "--shell-pid", "4242"}
                           << 3 << 60 << 900000u << quint64(18446744073709551615ull) << 4242u;
    // Blanks, tabs and a plus sign before the digits are accepted, so "\t+24" reads as 24.
    QTest::newRow("blanks and sign") << QStringList{"--slot", "  -2", "--fps", "\t+24"} << -2 << 24 << 1800000u
                                     << quint64(0) << 0u;
    // Reading stops without an error at the first character that is no digit: "25.9" gives 25, and
    // "1e6" gives 1 and not a million.
    QTest::newRow("stops at the first non-digit")
        << QStringList{"--slot", "7x", "--fps", "25.9", "--bps", "1e6"} << 7 << 25 << 1u << quint64(0) << 0u;
    // A value without digits gives 0 and not the default, so an empty --fps ends at 0 instead of
    // 30.
    QTest::newRow("no digits give 0") << QStringList{"--slot", "abc", "--fps", "", "--bps", "-", "--shell-pid", "x1"}
                                      << 0 << 0 << 0u << quint64(0) << 0u;
    // Numbers out of range stop at the nearest end of their field's type and don't wrap:
    // 4294967296 would wrap to 0 in 32 bits but gives 4294967295, and -5 gives 0 for an unsigned
    // field. The smallest int is written as a subtraction because 2147483648 does not fit an int.
    QTest::newRow("held at the ends of the range")
        << QStringList{"--slot",      "99999999999", "--fps",        "-99999999999",
                       "--bps",       "-5",          "--shell-hwnd", "99999999999999999999999",
                       "--shell-pid", "4294967296"}
        << 2147483647 << int(-2147483647 - 1) << 0u << quint64(18446744073709551615ull) << 4294967295u;
}

void tst_CastOptions::numbers()
{
    QFETCH(int, slot);
    QFETCH(int, fps);
    QFETCH(quint32, bps);
    QFETCH(quint64, shellHwnd);
    QFETCH(quint32, shellPid);
    QFETCH(QStringList, args);
    const Outcome o = configure({}, args);
    QCOMPARE(o.config.slot, slot);
    QCOMPARE(o.config.fps, fps);
    QCOMPARE(o.config.bps, bps);
    // The cast gives both sides the same type for QCOMPARE, whatever integer type the field has.
    QCOMPARE(quint64(o.config.shellHwnd), shellHwnd);
    QCOMPARE(o.config.shellPid, shellPid);
}

void tst_CastOptions::streamSize_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("defaults") << QStringList{} << 750 << 1334;
    // No positive even number lies at or below 1, so the default width takes its place.
    QTest::newRow("--w 1 gives 750") << QStringList{"--w", "1"} << 750 << 1334;
    QTest::newRow("odd sizes round down") << QStringList{"--w", "751", "--h", "1335"} << 750 << 1334;
    // The zero height falls back to its default while the valid width stays, so the two sides need
    // not keep the proportions of the default size.
    QTest::newRow("each side by itself") << QStringList{"--w", "600", "--h", "0"} << 600 << 1334;
    // "big" has no digits and is parsed as 0; like the negative width it is not a usable size, so
    // both defaults return.
    QTest::newRow("negative and bad numbers") << QStringList{"--w", "-40", "--h", "big"} << 750 << 1334;
    // 2 is the smallest size that is kept, and 3 rounds down to it.
    QTest::newRow("2 is kept") << QStringList{"--w", "2", "--h", "3"} << 2 << 2;
}

void tst_CastOptions::streamSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QStringList, args);
    // Not const, unlike in the other slots, because the next call adjusts the config in place. The
    // values must be parsed before that.
    Outcome o = configure({}, args);
    normaliseStreamSize(o.config);
    QCOMPARE(o.config.width, width);
    QCOMPARE(o.config.height, height);
}

void tst_CastOptions::defaults()
{
    const Outcome o = configure({}, {});
    QCOMPARE(o.config.gop, 100000);
    QCOMPARE(o.config.apiBase, defaultApiBase());
    // Only the end of the default address is fixed here, so its host may change without breaking
    // the test.
    QVERIFY(QString::fromStdString(o.config.apiBase).endsWith("/backend"));
    QVERIFY(o.config.mediaUrl.empty() && o.config.mediaToken.empty() && o.config.theme.empty());
}

// Just the exact word "user" gives the user role. Other case, an added blank or an empty value all
// fall back to staff, so the value is neither trimmed nor folded.
void tst_CastOptions::roleRule_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("user");
    QTest::newRow("default staff") << QStringList{} << false;
    QTest::newRow("user") << QStringList{"--role", "user"} << true;
    QTest::newRow("User is staff") << QStringList{"--role", "User"} << false;
    QTest::newRow("empty is staff") << QStringList{"--role", ""} << false;
    QTest::newRow("user with a space is staff") << QStringList{"--role", "user "} << false;
}

void tst_CastOptions::roleRule()
{
    QFETCH(bool, user);
    QFETCH(QStringList, args);
    QCOMPARE(isUserRole(configure({}, args).config), user);
}

QTEST_APPLESS_MAIN(tst_CastOptions)
#include "tst_cast_options.moc"
