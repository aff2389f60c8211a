#pragma once
// How the order replies are read: they carry their own fields rather than the envelope's verdict.

#include <QJsonObject>
#include <QJsonValue>

// pay/stub_paid settled the order: "ok" is true, or "code" (an integer, -1 when missing) is 0 or 200.
bool isOrderSettled(const QJsonObject& reply);

// The "data" of myorder.request.json says paid: true, 2, or the texts "true" and "2".
bool isOrderPaid(const QJsonValue& data);
