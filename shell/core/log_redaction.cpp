#include "core/log_redaction.h"

#include <QRegularExpression>

QString redactTokens(const QString& text)
{
    if (!text.contains(QLatin1String("token"), Qt::CaseInsensitive))
        return text;
    // "token=" after the start of a query item, up to the item's end or what ends a URL in a text.
    static const QRegularExpression item(QStringLiteral(R"(((?:^|[?&;])token=)[^&#\s"'<>)]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    return out.replace(item, QStringLiteral("\\1***"));
}
