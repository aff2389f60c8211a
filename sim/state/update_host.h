#pragma once
// The update host: the manifest at "/client-update/version.json" and the package it names, both set
// by tests. In the manifest's entry values "{package}" stands for the package's URL and "{sha256}"
// for its digest.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace kvsim {

class UpdateHost {
public:
    static inline const QString kManifestPath = QStringLiteral("/client-update/version.json");
    static inline const QString kPackagePath = QStringLiteral("/client-update/kv-pc-update.zip");

    QByteArray manifest(const QString& packageUrl) const;
    // A ZIP holding `program` (a script that leaves "update-marker" beside itself, holding
    // "0.2.0"), "notes/whats-new.txt" and a 1 MiB "lib/libkv-update.so": at the archive's root, or in
    // the one folder "Vantorin-0.2.0".
    QByteArray package() const;
    bool sendsLength() const { return m_sendLength; }

    // Keys: entries (array), layout ("root" or "inner"), program (file name), length (bool).
    bool configure(const QJsonObject& settings, QString* error);
    QJsonObject toJson(const QString& packageUrl) const;
    void reset() { *this = UpdateHost(); }

private:
    QJsonArray m_entries;
    bool m_innerFolder = false;
    QString m_program = QStringLiteral("kv_pc_shell");
    bool m_sendLength = true;
};

}  // namespace kvsim
