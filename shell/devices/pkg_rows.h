#pragma once
// Package shelf and review rows as the backend sends them, the jailbreak kinds of a batch, and the
// install profile an upload gets when none is chosen.

#include <QJsonArray>
#include <QString>
#include <QVariantMap>

QVariantMap pkgRowFrom(const QJsonObject& entry);  // "name", "key", "profile", "profileLabel", "size"
QVariantMap pkgAuditRowFrom(const QJsonObject& entry);  // "name", "md5", "key", "status", "statusText"

// The jailbreak state of a batch from the kinds the backend lists.
struct JailbreakState {
    bool mixed = false;
    int type = -1;  // -1 none found or mixed, 0 rootful, 1 roothide, another number as given
    QString hint;
};
JailbreakState jailbreakStateFrom(const QJsonArray& kinds);

// profile trimmed, or, when that is empty or exactly "auto", the kind of the batch ("roothide" for
// jbType 1, else "rootful") joined by "_" to the file's type ("ipa", "plug", else "deb").
QString uploadInstallProfile(const QString& profile, const QString& fileName, int jbType);
