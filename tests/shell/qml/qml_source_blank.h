#pragma once
// QML and JS source read as code: comments and the insides of literals blanked out, so that a
// pattern matched on the result sees only code, at the offsets and lines of the original.

#include <QList>
#include <QString>

struct QmlLiteral {
    QString text;
    qsizetype offset = 0;
};

// The source with comments and the insides of strings, template texts and regular expressions turned
// to blanks (newlines kept, so offsets and lines stay), and the string literals it held. The code
// inside a template's ${...} stays code.
struct BlankedSource {
    QString code;
    QList<QmlLiteral> literals;
};

BlankedSource blankCommentsAndLiterals(const QString& src);

// Offset of the '}' that closes the block around `from` (or the text's end).
qsizetype enclosingBlockEnd(const QString& code, qsizetype from);

// The block from `open` (just after its '{') to `close` with everything inside its nested blocks
// blanked: the code at the block's own level, at the same offsets relative to open.
QString blockOwnLevel(const QString& code, qsizetype open, qsizetype close);
