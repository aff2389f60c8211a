#pragma once
// Reads QML and JS source for what it reaches on the shell's C++ objects: member chains on `app` and
// `Theme` (and local names bound to such a chain), the signals Connections blocks handle on them, and
// the .qml/.js files named in string literals. It reads text only; qml_call_check resolves the names.

#include <QList>
#include <QString>
#include <QStringList>

struct QmlMemberUse {
    QStringList chain;  // from the root: {"app", "devices", "selectWall"}
    bool called = false;  // the chain's last name is followed by "("
    bool handler = false;  // a Connections handler: the last name is the signal
    QString where;  // "Shell.qml:12"
};

struct QmlFileUse {
    QString name;  // as written: "SettingsPage.qml"
    QString where;
};

struct QmlSourceScan {
    QList<QmlMemberUse> members;
    QList<QmlFileUse> files;
};

// roots: the names that stand for C++ objects in every file ("app", "Theme").
QmlSourceScan scanQmlSource(const QString& fileName, const QString& text, const QStringList& roots);
