/*
 * Blanks out what is not code in QML and JS text and finds block bounds in the result.
 * blankCommentsAndLiterals walks the source once, overwriting a copy of the same length, and keeps
 * a stack for code nested in template literals. The two block functions only count braces, so they
 * need its output as their input: a brace left in a string or comment would shift their depth.
 */
#include "qml_source_blank.h"

namespace {

// A slash after an operator, an opening bracket or the start of the text begins a regular
// expression; after a name, number or closing parenthesis it divides, as in `a / b`.
bool startsRegex(QChar previous)
{
    return previous.isNull() || QStringLiteral("(,=:[!&|?{};").contains(previous);
}

}  // namespace

BlankedSource blankCommentsAndLiterals(const QString& src)
{
    BlankedSource out{src, {}};
    QString& code = out.code;
    const qsizetype n = src.size();
    auto blank = [&](qsizetype at) {
        // The bounds test lets callers step past the end, as an unclosed comment does; newlines
        // stay so that line numbers hold.
        if (at < n && code[at] != QLatin1Char('\n'))
            code[at] = QLatin1Char(' ');
    };
    // Reads the blanked copy, not src, so a comment before the slash is skipped like space.
    auto previousCode = [&](qsizetype at) {
        for (qsizetype k = at - 1; k >= 0; --k) {
            if (!code[k].isSpace())
                return code[k];
        }
        return QChar();
    };
    // One entry for each substitution still open, so templates can nest inside each other's ${ }.
    QList<int> templateBraces;  // brace depth inside each open ${ }
    bool inTemplate = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src[i];
        const QChar next = i + 1 < n ? src[i + 1] : QChar();
        // Tested before comments and quotes, so that `//` or an apostrophe in template text stays
        // text.
        if (inTemplate) {
            if (c == QLatin1Char('\\')) {
                blank(i);
                blank(i + 1);
                i += 2;
            } else if (c == QLatin1Char('`')) {
                inTemplate = false;
                ++i;
            } else if (c == QLatin1Char('$') && next == QLatin1Char('{')) {
                blank(i);
                blank(i + 1);
                i += 2;
                templateBraces.append(0);
                inTemplate = false;
            } else {
                blank(i++);
            }
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && src[i] != QLatin1Char('\n'))
                blank(i++);
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            blank(i++);
            blank(i++);
            while (i < n && !(src[i] == QLatin1Char('*') && i + 1 < n && src[i + 1] == QLatin1Char('/')))
                blank(i++);
            blank(i++);
            blank(i++);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // The offset is that of the first character after the opening quote.
            QmlLiteral literal{QString(), ++i};
            // Stopping at a newline keeps an unclosed quote from swallowing the rest of the file.
            while (i < n && src[i] != c && src[i] != QLatin1Char('\n')) {
                if (src[i] == QLatin1Char('\\') && i + 1 < n) {
                    // The escaped character is kept as it stands, not decoded: \" gives a quote
                    // and \n gives the letter n.
                    literal.text += src[i + 1];
                    blank(i);
                    blank(i + 1);
                    i += 2;
                    continue;
                }
                literal.text += src[i];
                blank(i++);
            }
            out.literals.append(literal);
            ++i;
            continue;
        }
        if (c == QLatin1Char('`')) {
            inTemplate = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('/') && startsRegex(previousCode(i))) {
            ++i;
            bool inClass = false;
            // Inside a [...] class a slash does not end the expression, as in `/[/]/`.
            while (i < n && src[i] != QLatin1Char('\n') && (inClass || src[i] != QLatin1Char('/'))) {
                if (src[i] == QLatin1Char('\\'))
                    blank(i++);
                else if (src[i] == QLatin1Char('['))
                    inClass = true;
                else if (src[i] == QLatin1Char(']'))
                    inClass = false;
                blank(i++);
            }
            ++i;
            continue;
        }
        if (!templateBraces.isEmpty()) {
            if (c == QLatin1Char('{')) {
                ++templateBraces.last();
            } else if (c == QLatin1Char('}')) {
                // At depth 0 the brace ends the substitution and template text resumes. It is
                // blanked like the opening `${`, which keeps the braces left in the code balanced.
                if (templateBraces.last() == 0) {
                    templateBraces.removeLast();
                    blank(i++);
                    inTemplate = true;
                    continue;
                }
                --templateBraces.last();
            }
        }
        ++i;
    }
    return out;
}

qsizetype enclosingBlockEnd(const QString& code, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < code.size(); ++i) {
        if (code[i] == QLatin1Char('{')) {
            ++depth;
        } else if (code[i] == QLatin1Char('}')) {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return code.size();
}

QString blockOwnLevel(const QString& code, qsizetype open, qsizetype close)
{
    QString level(close - open, QLatin1Char(' '));
    int depth = 0;
    for (qsizetype i = open; i < close; ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('}'))
            --depth;
        // Both braces of a nested block are tested at depth 0, so they are excluded by name.
        // Newlines inside nested blocks turn to spaces too: offsets hold in the result, but lines
        // have to be counted in the full code.
        if (depth == 0 && c != QLatin1Char('{') && c != QLatin1Char('}'))
            level[i - open] = c;
        if (c == QLatin1Char('{'))
            ++depth;
    }
    return level;
}
