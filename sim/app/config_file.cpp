/*
 * Reads a config file into SimOptions, either as one JSON object or as INI lines. loadConfigFile
 * chooses the reader, and both readers pass accounts to addAccount and everything else to
 * applySetting, which the command line uses too. Values are stored as they are met, so a failure
 * midway leaves the earlier ones in the options. Error text grows on the way out: the inner
 * reason, then the line number for INI, then the path.
 */
#include "app/config_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kvsim {

namespace {

bool addAccount(QList<AccountSpec>* list, const QString& name, const QString& password, QString* error)
{
    // The name is trimmed, so a name of blanks counts as empty. The password is taken exactly as
    // given, and blanks in it count.
    if (name.trimmed().isEmpty() || password.isEmpty()) {
        *error = QStringLiteral("an account needs a name and a password");
        return false;
    }
    list->append(AccountSpec{name.trimmed(), password});
    return true;
}

bool loadJson(const QByteArray& bytes, SimOptions* options, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // A parse failure gives a null document and a top-level array gives a non-object one. This
    // test catches both, and parseError tells which message fits.
    if (!doc.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
            ? QStringLiteral("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString())
            : QStringLiteral("the JSON must be an object");
        return false;
    }
    const QJsonObject root = doc.object();
    // QJsonObject iterates in key order, not file order. That decides the order of the accounts
    // and which of several mistakes is reported.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() == QLatin1String("staff") || it.key() == QLatin1String("customers")) {
            if (!it.value().isObject()) {
                *error = QStringLiteral("\"%1\" must map account names to passwords").arg(it.key());
                return false;
            }
            QList<AccountSpec>* list = it.key() == QLatin1String("staff") ? &options->staff : &options->customers;
            const QJsonObject accounts = it.value().toObject();
            for (auto a = accounts.begin(); a != accounts.end(); ++a) {
                if (!a.value().isString()) {
                    *error = QStringLiteral("the password of \"%1\" must be a string").arg(a.key());
                    return false;
                }
                if (!addAccount(list, a.key(), a.value().toString(), error))
                    return false;
            }
            continue;
        }
        const QJsonValue v = it.value();
        QString text;
        // applySetting takes text, so whole numbers are turned back into it: 24 and "24" both
        // become "24". For 24.5, toInteger returns its default 0, the comparison fails and the
        // value is refused. A captcha answer with a leading zero has to be a JSON string.
        if (v.isString())
            text = v.toString();
        else if (v.isDouble() && v.toDouble() == double(v.toInteger()))
            text = QString::number(v.toInteger());
        else {
            *error = QStringLiteral("\"%1\" must be a whole number").arg(it.key());
            return false;
        }
        if (!applySetting(it.key(), text, options, error))
            return false;
    }
    return true;
}

bool loadIni(const QByteArray& bytes, SimOptions* options, QString* error)
{
    // Empty until the first section header, and that state marks a key as a setting. No header
    // leads back to it, so settings must come before the accounts.
    QString section;
    int lineNo = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the file.
        ++lineNo;
        // Trimming also removes the '\r' left by Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section != QLatin1String("staff") && section != QLatin1String("customers")) {
                *error = QStringLiteral("line %1: unknown section [%2]").arg(lineNo).arg(section);
                return false;
            }
            continue;
        }
        // Only the first '=' splits the line: "bob=a=b" gives the password "a=b". The test below
        // refuses both a missing '=' (-1) and an empty key (0).
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            *error = QStringLiteral("line %1: expected key=value").arg(lineNo);
            return false;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = true;
        if (section.isEmpty())
            ok = applySetting(key, value, options, error);
        else
            ok = addAccount(section == QLatin1String("staff") ? &options->staff : &options->customers, key, value,
                            error);
        if (!ok) {
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(*error);
            return false;
        }
    }
    return true;
}

}  // namespace

bool loadConfigFile(const QString& path, SimOptions* options, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read config %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The .json ending decides even if the content looks different; for other names, leading
    // whitespace before '{' is ignored.
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) || bytes.trimmed().startsWith('{');
    if (!(json ? loadJson(bytes, options, error) : loadIni(bytes, options, error))) {
        *error = QStringLiteral("config %1: %2").arg(path, *error);
        return false;
    }
    return true;
}

}  // namespace kvsim
