#pragma once
// kv-sim seen from the thumbnail tests: a staff session that signs pictures directly, the gateway's
// base, its settings (faults) and its report of open streams and served requests.

#include "devices/thumb_signing.h"
#include "sim_process.h"

#include <QJsonDocument>
#include <QTest>

namespace kvtest {

struct ThumbSim {
    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 40}};
    QString token;
    QString gatewayBase;

    bool start()
    {
        if (!sim.start())
            return false;
        token = sim.staffToken(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        gatewayBase = SimProcess::get(sim.adminBase() + QStringLiteral("/admin/stream_config.json"))
                          .json.value(QStringLiteral("data"))
                          .toObject()
                          .value(QStringLiteral("gatewayBaseUrl"))
                          .toString();
        return !token.isEmpty() && !gatewayBase.isEmpty();
    }

    QString inspectUrl() const { return QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(sim.adminPort()); }

    // Replaces the gateway's settings (missing members take their defaults) and forgets what it served.
    bool setGateway(const QJsonObject& settings)
    {
        return SimProcess::post(inspectUrl(), QJsonDocument(settings).toJson(), "application/json")
                   .json.value(QStringLiteral("code"))
                   .toInt(-1)
            == 0;
    }

    QJsonObject report() const { return SimProcess::get(inspectUrl()).json.value(QStringLiteral("data")).toObject(); }

    int openStreams(const QString& sbid) const
    {
        return report().value(QStringLiteral("open")).toObject().value(sbid).toInt();
    }

    int totalOpenStreams() const
    {
        int total = 0;
        for (const QJsonValue& n : report().value(QStringLiteral("open")).toObject())
            total += n.toInt();
        return total;
    }

    // How many requests of a kind ("stream" or "still") for the device got that HTTP status.
    int served(const QString& sbid, const QString& kind, int status) const
    {
        int n = 0;
        for (const QJsonValue& v : report().value(QStringLiteral("served")).toArray()) {
            const QJsonObject e = v.toObject();
            n += e.value(QStringLiteral("sbid")).toString() == sbid
                && e.value(QStringLiteral("kind")).toString() == kind
                && e.value(QStringLiteral("status")).toInt() == status;
        }
        return n;
    }

    QStringList deviceIds(int count) const
    {
        QStringList ids;
        const QJsonObject reply =
            SimProcess::post(sim.adminBase() + QStringLiteral("/ops.device.list.json"), "page=1&pagesize=200",
                             "application/x-www-form-urlencoded", {{"token", token.toUtf8()}})
                .json;
        const QJsonValue data = reply.value(QStringLiteral("data"));
        const QJsonArray list =
            data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("list")).toArray();
        for (const QJsonValue& row : list) {
            if (ids.size() == count)
                break;
            ids << QString::number(row.toObject().value(QStringLiteral("devId")).toInteger());
        }
        return ids;
    }

    // The signed still path of the device at scale 15, as the signing route gives it.
    QString signedPath(const QString& sbid) const
    {
        return SimProcess::post(sim.adminBase() + QStringLiteral("/screen/thumb.sign"),
                                "sbid=" + sbid.toUtf8() + "&scale=15", "application/x-www-form-urlencoded",
                                {{"token", token.toUtf8()}})
            .json.value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("url"))
            .toString();
    }

    QString streamUrl(const QString& sbid) const { return gatewayBase + u'/' + streamPathOf(signedPath(sbid)); }
    QString stillUrl(const QString& sbid) const { return gatewayBase + u'/' + signedPath(sbid); }
};

}  // namespace kvtest
