#pragma once
// Resolves what QML reaches (qml_call_scan) against the C++ meta-objects behind its roots and the
// files that exist, with a list of names still waiting for their C++ or page: a name neither
// supplied nor listed is missing; a listed name that now exists, or that no QML uses, is stale.

#include "qml_call_scan.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct QMetaObject;

struct QmlCallProblem {
    QString name;  // "app.noSuchThing", "Theme.noSuchColor", "NoSuchPage.qml"
    QString detail;  // where it is first used, or why a listed name must go
};

struct QmlCallReport {
    QList<QmlCallProblem> missing;
    QList<QmlCallProblem> stale;
    QStringList malformed;  // list lines without a name and what waits for it

    bool ok() const { return missing.isEmpty() && stale.isEmpty() && malformed.isEmpty(); }
    QStringList missingNames() const;
    QStringList staleNames() const;
    // The lines to add to and remove from the list at listPath, for a failure message.
    QString describe(const QString& listPath) const;
};

// roots: each root name with its object's meta-object ("app" -> AppController). existingFiles: the
// QML/JS files present, relative to the QML folder. pendingList: the list's text, one
// "<name> <what waits for it>" a line, "#" comments.
QmlCallReport checkQmlUses(const QList<QmlSourceScan>& scans, const QHash<QString, const QMetaObject*>& roots,
                           const QSet<QString>& existingFiles, const QString& pendingList);
