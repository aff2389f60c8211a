/*
 * Turns the command line and the config files it names into one SimOptions. parseOptions lets the
 * files fill the options first and then applies the command line's own settings. Both go through
 * applySetting, so they share range checks and messages, and the later source overwrites the
 * earlier. Accounts and fault rules are appended instead. The check that the ports differ waits
 * until both sources are in. On an error the options may be partly filled.
 */
#include "app/options.h"

#include "app/config_file.h"
#include "state/fleet.h"

#include <QCommandLineParser>

namespace kvsim {

namespace {

bool readPort(const QString& key, const QString& value, quint16* out, QString* error)
{
    bool ok = false;
    // Parsed wider than the target and range-checked before the cast: 70000 would otherwise wrap
    // to 4464. Port 0 is refused here, because free ports are requested with --port 0.
    const uint port = value.trimmed().toUInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        *error = QStringLiteral("%1 must be a port from 1 to 65535, not \"%2\"").arg(key, value);
        return false;
    }
    *out = quint16(port);
    return true;
}

bool addAccounts(const QStringList& specs, QList<AccountSpec>* out, QString* error)
{
    // Stops at the first bad entry, with the accounts before it already in the list.
    for (const QString& text : specs) {
        AccountSpec spec;
        if (!parseAccountSpec(text, &spec, error))
            return false;
        out->append(spec);
    }
    return true;
}

}  // namespace

// The key selects the field, and the field is written only after its text has passed the check. A
// refused value therefore leaves the earlier or default one in place.
bool applySetting(const QString& key, const QString& value, SimOptions* options, QString* error)
{
    bool ok = false;
    if (key == QLatin1String("devices")) {
        // toInt clears ok for trailing text such as "24x" and for numbers too large for an int.
        // Zero is accepted and asks for an empty fleet.
        const int n = value.trimmed().toInt(&ok);
        if (!ok || n < 0 || n > Fleet::kMaxDevices) {
            *error =
                QStringLiteral("devices must be a number from 0 to %1, not \"%2\"").arg(Fleet::kMaxDevices).arg(value);
            return false;
        }
        options->devices = n;
        return true;
    }
    if (key == QLatin1String("seed")) {
        const quint64 seed = value.trimmed().toULongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("seed must be a whole number from 0, not \"%1\"").arg(value);
            return false;
        }
        options->seed = seed;
        return true;
    }
    // Kept as text and not trimmed, so leading zeros and blanks are part of the answer.
    if (key == QLatin1String("captcha-answer")) {
        if (value.isEmpty()) {
            *error = QStringLiteral("captcha-answer must not be empty");
            return false;
        }
        options->captchaAnswer = value;
        return true;
    }
    if (key == QLatin1String("admin-port"))
        return readPort(key, value, &options->adminPort, error);
    if (key == QLatin1String("user-port"))
        return readPort(key, value, &options->userPort, error);
    if (key == QLatin1String("thumb-port"))
        return readPort(key, value, &options->thumbPort, error);
    *error = QStringLiteral("unknown setting \"%1\"").arg(key);
    return false;
}

bool parseAccountSpec(const QString& text, AccountSpec* out, QString* error)
{
    // The first colon splits: "bob:a:b" gives the name "bob" and the password "a:b". Text without
    // a colon (-1), ":x" and "bob:" are all refused. Neither part is trimmed.
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || colon == text.size() - 1) {
        *error = QStringLiteral("an account is NAME:PASS with neither part empty");
        return false;
    }
    *out = AccountSpec{text.left(colon), text.mid(colon + 1)};
    return true;
}

// The first entry of arguments must be the program name, which QCommandLineParser skips.
ParseResult parseOptions(const QStringList& arguments, SimOptions* options, QString* message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "kv-sim: local stand-in for the Vantorin service backend (loopback only).\n"
        "The admin port serves staff, the user port customers; both answer every route under /backend/."));
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption adminPort("admin-port", "Port of the admin (staff) backend, default 60001.", "N");
    const QCommandLineOption userPort("user-port", "Port of the user (customer) backend, default 60002.", "N");
    const QCommandLineOption thumbPort("thumb-port",
                                       "Port of the thumbnail gateway (HTTP/2 or HTTP/1.1), default 60003.", "N");
    const QCommandLineOption port("port", "0: pick free ports for both backends and the gateway.", "0");
    const QCommandLineOption devices("devices", "Size of the seeded fleet, default 24.", "N");
    const QCommandLineOption seed("seed", "Seed of the fleet, default 1.", "S");
    const QCommandLineOption captcha("captcha-answer",
                                     "The picture captcha answer code requests must carry, default 7351.", "TEXT");
    const QCommandLineOption staff("staff", "A staff account (repeatable).", "NAME:PASS");
    const QCommandLineOption customer("customer", "A customer account (repeatable).", "NAME:PASS");
    const QCommandLineOption config("config", "Settings and accounts from a JSON or INI file (repeatable).", "FILE");
    const QCommandLineOption fault("fault",
                                   "A fault rule ROUTE[,status=N][,code=N][,msg=T][,data=JSON][,raw=T][,delayMs=N]"
                                   "[,hold=1][,times=N][,backend=admin|user] (repeatable).",
                                   "RULE");
    const QCommandLineOption mediaFault("media-fault",
                                        "A media socket fault dropAfter=N|stallAfter=N|corruptAt=N"
                                        "|truncateAt=N[,count=C][,sbid=ID][,times=N] (repeatable).",
                                        "RULE");
    parser.addOptions({help, adminPort, userPort, thumbPort, port, devices, seed, captcha, staff, customer, config,
                       fault, mediaFault});

    // parse only reports a mistake, whereas process would print it and end the program. The caller
    // keeps that decision through ParseResult.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return ParseResult::Error;
    }
    // Answered before any config file is read, so --help works even next to a broken file. An
    // unknown option has already failed above.
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return ParseResult::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return ParseResult::Error;
    }
    // Config files in the order given: each adds accounts and overrides the settings before it.
    for (const QString& file : parser.values(config)) {
        if (!loadConfigFile(file, options, message))
            return ParseResult::Error;
    }

    // The command line wins over the file.
    const QList<QPair<QCommandLineOption, QString>> settings{
        {adminPort, "admin-port"}, {userPort, "user-port"}, {thumbPort, "thumb-port"},
        {devices, "devices"},      {seed, "seed"},          {captcha, "captcha-answer"}};
    // The parser's options have no default values, as the defaults live in SimOptions. Without
    // isSet, an absent option would pass an empty string to applySetting and fail. If an option is
    // repeated, value returns the last one, so "--seed 1 --seed 2" gives 2.
    for (const auto& s : settings) {
        if (parser.isSet(s.first) && !applySetting(s.second, parser.value(s.first), options, message))
            return ParseResult::Error;
    }
    // This switch covers all three ports at once and takes precedence in SimApp::listen over port
    // numbers set elsewhere.
    if (parser.isSet(port)) {
        if (parser.value(port) != QLatin1String("0")) {
            *message = QStringLiteral("--port takes only 0 (free ports); fixed ports are --admin-port and --user-port");
            return ParseResult::Error;
        }
        options->pickPorts = true;
    }
    // Compared only now, since each port may come from a default, a file or the command line. For
    // example, --admin-port 60002 alone is refused, as it meets the default user port. With
    // pickPorts the numbers go unused and may be equal.
    if (!options->pickPorts
        && (options->adminPort == options->userPort || options->thumbPort == options->adminPort
            || options->thumbPort == options->userPort)) {
        *message = QStringLiteral("the admin, user and thumbnail gateway ports must differ");
        return ParseResult::Error;
    }
    // These join the accounts from the config files and do not replace them.
    if (!addAccounts(parser.values(staff), &options->staff, message)
        || !addAccounts(parser.values(customer), &options->customers, message))
        return ParseResult::Error;
    // Rules keep their command-line order. The first text that yields no rule ends the parse.
    for (const QString& text : parser.values(fault)) {
        const std::optional<FaultRule> rule = FaultRule::fromText(text, message);
        if (!rule)
            return ParseResult::Error;
        options->faults.append(*rule);
    }
    // Media faults have their own list because SimApp gives them to the media hub, while the other
    // rules go into the shared state.
    for (const QString& text : parser.values(mediaFault)) {
        const std::optional<MediaFault> rule = MediaFault::fromText(text, message);
        if (!rule)
            return ParseResult::Error;
        options->mediaFaults.append(*rule);
    }
    return ParseResult::Run;
}

}  // namespace kvsim
