/*
 * Lists the text items that set no textFormat by matching item openings in blanked source and
 * searching each item's own block.
 */
#include "qml_text_format_scan.h"

#include "qml_source_blank.h"

#include <QRegularExpression>

QStringList textItemsWithoutFormat(const QString& fileName, const QString& text)
{
    const QString code = blankCommentsAndLiterals(text).code;
    // An object declaration, also as an inline component's root or a property's value; `Text.Wrap` is not one.
    static const QRegularExpression item(QStringLiteral(R"((?<![\w$.])(Text|Label|TextEdit|TextArea)\s*\{)"));
    static const QRegularExpression format(QStringLiteral(R"((?<![\w$.])textFormat\s*:)"));
    QStringList found;
    for (auto it = item.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        const qsizetype open = match.capturedEnd();
        // Only the item's own level counts, so a textFormat on a nested child does not excuse its
        // parent. The property's presence is enough; its value is not examined.
        if (format.match(blockOwnLevel(code, open, enclosingBlockEnd(code, open))).hasMatch())
            continue;
        const qsizetype line = QStringView(code).left(match.capturedStart()).count(QLatin1Char('\n')) + 1;
        found << QStringLiteral("%1:%2 %3").arg(fileName).arg(line).arg(match.captured(1));
    }
    return found;
}
