#pragma once

#include <QString>
#include <QUrlQuery>

// The one way a value enters a query or form the shell sends. QUrlQuery reads a "%XX" in an added
// value as an escape already made and leaves '+' as it is (a blank to a form decoder), so a password
// "a%41b" would arrive as "aAb" and "a+b" as "a b". Both are escaped here, so every value arrives as typed.
void addFormField(QUrlQuery& query, const QString& key, const QString& value);

// The query or form body as sent.
QString encodedQuery(const QUrlQuery& query);
