#pragma once
// Redeem cards: the code list typed by the user, and the card rows of the backend's list.

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

constexpr int kMaxRedeemCodes = 50;

// Codes split on runs of commas, semicolons and white space, upper-cased, repeats dropped (the first
// kept), at most the first kMaxRedeemCodes.
QStringList redeemCodesOf(const QString& raw);

// The rows of a card-list reply: "data" as an array, else "data"."list", else a top-level "list".
QJsonArray redeemCardSourceRows(const QJsonObject& reply);
// One card row: cardNo, proName, state, stateLabel, expire.
QVariantMap redeemCardRowFromJson(const QJsonObject& row);

QVariantList demoRedeemCards();
