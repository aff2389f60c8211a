#pragma once
// The thumbnail gateway's share of the backend's state: the signing key, the settings, the port it
// listens on and what it has served, which the test routes report.

#include "state/fleet.h"
#include "thumbs/thumb_settings.h"
#include "thumbs/thumb_signer.h"

#include <QHash>
#include <QJsonArray>
#include <QString>

namespace kvsim {

// A device under maintenance: customers get no signature for its pictures, staff a placeholder.
inline bool underMaintenance(const Device& device)
{
    return device.opsState == QStringLiteral("维修中");
}

struct ThumbGatewayState {
    ThumbSigner signer;
    ThumbSettings settings;
    quint16 port = 0;
    QHash<QString, int> openStreams;  // device id -> streams running now
    QJsonArray served;  // the latest requests: {sbid, kind, status}, oldest first

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    void recordServed(const QString& sbid, const QString& kind, int status);
};

}  // namespace kvsim
