#pragma once
// kv-sim's settings: command line, optionally on top of a config file (JSON or INI).

#include "media/media_faults.h"
#include "state/faults.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvsim {

struct AccountSpec {
    QString name;
    QString password;
};

struct SimOptions {
    quint16 adminPort = 60001;
    quint16 userPort = 60002;
    quint16 thumbPort = 60003;  // the thumbnail gateway
    bool pickPorts = false;  // --port 0: free ports for both
    int devices = 24;
    quint64 seed = 1;
    QString captchaAnswer = QStringLiteral("7351");  // the picture captcha answer a code request must carry
    QList<AccountSpec> staff;
    QList<AccountSpec> customers;
    QList<FaultRule> faults;
    QList<MediaFault> mediaFaults;
};

enum class ParseResult { Run, Help, Error };

// On Help the text to print is in *message; on Error the reason.
ParseResult parseOptions(const QStringList& arguments, SimOptions* options, QString* message);

// One of the settings both the command line and the config file carry: devices, seed, admin-port,
// user-port, thumb-port, captcha-answer. False with the reason for an unknown key or a bad value.
bool applySetting(const QString& key, const QString& value, SimOptions* options, QString* error);

// "NAME:PASS"; the password may itself hold ':'.
bool parseAccountSpec(const QString& text, AccountSpec* out, QString* error);

}  // namespace kvsim
