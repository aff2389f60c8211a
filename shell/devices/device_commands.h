#pragma once
// The batch device commands: which action goes to which endpoint with which fields.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>
#include <utility>

struct DeviceCommand {
    QString label;  // used in the toasts
    QString endpoint;  // E in "client/E" or "device.E.json"
    QList<std::pair<QString, QString>> extraFields;  // as typed, after the target fields
};

// Resolves an action (trimmed, any case, aliases allowed) with its text and arg. On failure returns nothing
// and fills the toast to show: "未知操作" or the action's own missing-field text.
std::optional<DeviceCommand> resolveDeviceCommand(const QString& action, const QString& text, const QString& arg,
                                                  QString* refusal);

// The backend path of a command endpoint for the role.
QString deviceCommandPath(const QString& endpoint, const QString& role);

// The target fields that lead every command form: ids, then id and sbid for one target, then sbids for a user.
QUrlQuery deviceTargetFields(const QStringList& ids, const QString& role);
