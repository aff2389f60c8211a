#pragma once
// Checking the touches kv-sim recorded ("touches" inspection list) when the same steps were sent on both
// the control and the media socket of a device.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QTest>

namespace kvtest {

// A touch action ("touch/down", "touch/move", "touch/up") at a device point.
using TouchStep = QPair<const char*, QPoint>;

// Fails the running test unless, for each of "control" and "media", the touches recorded via that socket
// are exactly steps in the order sent, all on one connection; the two sockets keep no order between them.
// The connection numbers seen on each go to controlConnection and mediaConnection when given. Callers
// return when QTest::currentTestFailed().
inline void compareTouchesPerSocket(const QJsonArray& recorded, const QList<TouchStep>& steps,
                                    int* controlConnection = nullptr, int* mediaConnection = nullptr)
{
    for (const QString& via : {QStringLiteral("control"), QStringLiteral("media")}) {
        int connection = -1;
        int step = 0;
        for (const QJsonValue& v : recorded) {
            const QJsonObject t = v.toObject();
            if (t.value("via").toString() != via)
                continue;
            QVERIFY2(step < steps.size(), qPrintable(QStringLiteral("more touches via ") + via + " than sent"));
            QCOMPARE(t.value("action").toString(), QString::fromLatin1(steps.at(step).first));
            QCOMPARE(t.value("x").toInt(), steps.at(step).second.x());
            QCOMPARE(t.value("y").toInt(), steps.at(step).second.y());
            if (connection < 0)
                connection = t.value("connection").toInt();
            QCOMPARE(t.value("connection").toInt(), connection);
            ++step;
        }
        QCOMPARE(step, int(steps.size()));
        if (int* out = via == QLatin1String("control") ? controlConnection : mediaConnection)
            *out = connection;
    }
}

}  // namespace kvtest
