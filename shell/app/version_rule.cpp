/*
 * Turns version texts into three numbers and orders them.
 */
#include "app/version_rule.h"

#include <QRegularExpression>
#include <QStringList>

std::array<qint64, 3> parseVersion(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        t.remove(0, 1);
    static const QRegularExpression separators(QStringLiteral("[.+-]"));
    const QStringList parts = t.split(separators);
    std::array<qint64, 3> out{0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const qint64 n = parts[i].toLongLong(&ok, 10);
        // "0.1.7-beta" splits into 0, 1, 7 and beta; the fourth part is not read, so it equals
        // 0.1.7.
        out[i] = ok ? n : 0;
    }
    return out;
}

bool isNewerVersion(const QString& current, const QString& candidate)
{
    // Arrays compare from the left by number, so 0.1.10 is newer than 0.1.9.
    return parseVersion(candidate) > parseVersion(current);
}
