/*
 * Builds the update package and its manifest afresh on each call from the current settings. The
 * package depends on nothing else, so manifest() can hash its own build of it and the digest still
 * fits a package fetched later, provided the layout and program have not been changed in between.
 * Settings are replaced as a whole or not at all.
 */
#include "state/update_host.h"

#include "state/zip_archive.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace kvsim {

namespace {

// Fills in the placeholders in strings and, by recursion, in the values of nested objects. Keys,
// arrays, numbers, booleans and nulls pass through unchanged.
QJsonValue substituted(const QJsonValue& value, const QString& packageUrl, const QString& digest)
{
    if (value.isString()) {
        QString text = value.toString();
        text.replace(QLatin1String("{package}"), packageUrl).replace(QLatin1String("{sha256}"), digest);
        return text;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), substituted(it.value(), packageUrl, digest));
        return out;
    }
    return value;
}

}  // namespace

QByteArray UpdateHost::package() const
{
    const QString folder = m_innerFolder ? QStringLiteral("Vantorin-0.2.0/") : QString();
    const QByteArray program = "#!/bin/sh\nprintf '0.2.0' > \"$(dirname \"$0\")/update-marker\"\n";
    // A megabyte of library, so that the package arrives over many reads.
    QByteArray library(1 << 20, '\0');
    // A fixed formula gives the same bytes, and so the same digest, on every call: byte 1 is 7919
    // >> 3 = 989, cut to 221. The product reaches about 8.3 billion, too much for a 32-bit int,
    // hence qint64.
    for (int i = 0; i < library.size(); ++i)
        library[i] = char((qint64(i) * 7919) >> 3);
    return zipArchive({{folder + m_program, program, 0755},
                       {folder + QStringLiteral("notes/whats-new.txt"), "0.2.0\n", 0644},
                       {folder + QStringLiteral("lib/libkv-update.so"), library, 0644}});
}

QByteArray UpdateHost::manifest(const QString& packageUrl) const
{
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(package(), QCryptographicHash::Sha256).toHex());
    QJsonArray entries;
    for (const QJsonValue& entry : m_entries)
        entries.append(substituted(entry, packageUrl, digest));
    return QJsonDocument(QJsonObject{{"entries", entries}}).toJson(QJsonDocument::Compact);
}

bool UpdateHost::configure(const QJsonObject& settings, QString* error)
{
    // Changes go to a copy that replaces this object only once every key has been accepted.
    UpdateHost next = *this;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const QJsonValue v = it.value();
        if (it.key() == QLatin1String("entries") && v.isArray()) {
            next.m_entries = v.toArray();
        } else if (it.key() == QLatin1String("layout") && (v == QJsonValue("root") || v == QJsonValue("inner"))) {
            next.m_innerFolder = v == QJsonValue("inner");
        } else if (it.key() == QLatin1String("program") && v.isString() && !v.toString().isEmpty()
                   && !v.toString().contains(u'/')) {
            // Without a slash and not empty, the name can go straight after the folder in
            // package() and stay beside the other entries.
            next.m_program = v.toString();
        } else if (it.key() == QLatin1String("length") && v.isBool()) {
            next.m_sendLength = v.toBool();
        } else {
            *error = QStringLiteral("bad update setting \"%1\": entries (array), layout (root, inner), program "
                                    "(file name), length (bool)")
                         .arg(it.key());
            return false;
        }
    }
    *this = next;
    return true;
}

QJsonObject UpdateHost::toJson(const QString& packageUrl) const
{
    // The manifest is parsed back from its served form, so the report shows it with the
    // placeholders filled in. This builds the package twice, once for the manifest and once for
    // the digest here.
    return QJsonObject{
        {"manifest", QJsonDocument::fromJson(manifest(packageUrl)).object()},
        {"packageUrl", packageUrl},
        {"sha256", QString::fromLatin1(QCryptographicHash::hash(package(), QCryptographicHash::Sha256).toHex())},
        {"layout", m_innerFolder ? "inner" : "root"},
        {"length", m_sendLength}};
}

}  // namespace kvsim
