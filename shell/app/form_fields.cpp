#include "app/form_fields.h"

namespace {

QString escapedLiterally(QString text)
{
    return text.replace(QLatin1Char('%'), QLatin1String("%25")).replace(QLatin1Char('+'), QLatin1String("%2B"));
}

}  // namespace

void addFormField(QUrlQuery& query, const QString& key, const QString& value)
{
    query.addQueryItem(escapedLiterally(key), escapedLiterally(value));
}

// Values were escaped where they entered the query (addFormField), so this is the whole encoding.
QString encodedQuery(const QUrlQuery& query)
{
    return query.toString(QUrl::FullyEncoded);
}
