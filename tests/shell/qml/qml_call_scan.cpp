/*
 * Turns one QML or JS source into the member chains, handled signals and file names it uses, with
 * a file and line for each. A Scanner works on a copy whose comments and literals are blanked at
 * unchanged offsets, so its patterns match code only and a hit still maps to a line of the
 * original. Local names bound to a root chain are gathered first; the member and handler passes
 * then rewrite what they find to start at a root and drop what cannot. File names come from the
 * string literals set aside during blanking.
 */
#include "qml_call_scan.h"
#include "qml_source_blank.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

QStringList chainNames(const QString& text)
{
    // The chain patterns allow spaces and line breaks around a dot, so each name is trimmed before
    // it is compared.
    QStringList names = text.split(QLatin1Char('.'));
    for (QString& name : names)
        name = name.trimmed();
    return names;
}

// A local name bound to a chain: `const devices = app.devices` for the rest of its block,
// `property var wallModel: app.devices.wall` for the whole file.
struct Alias {
    QString name;
    QStringList chain;
    // Half-open range of offsets where the name holds: `begin` belongs to it, `end` does not.
    qsizetype begin = 0, end = 0;
};

// Good for one scan() of one text: the passes append to m_scan and m_aliases, which are not
// cleared.
class Scanner {
public:
    Scanner(const QString& fileName, const QString& text, const QStringList& roots)
        : m_fileName(fileName)
        , m_source(blankCommentsAndLiterals(text))
        , m_roots(roots)
    {
        qsizetype at = 0;
        m_lineStarts.append(0);
        while ((at = text.indexOf(QLatin1Char('\n'), at)) >= 0)
            m_lineStarts.append(++at);
    }

    QmlSourceScan scan()
    {
        // Must run first: the next two passes resolve local names through m_aliases.
        collectAliases();
        collectMemberChains();
        collectHandlers();
        collectFiles();
        return m_scan;
    }

private:
    static inline const QString kChain = QStringLiteral(R"([A-Za-z_$][\w$]*(?:\s*\.\s*[A-Za-z_$][\w$]*)*)");

    QString where(qsizetype offset) const
    {
        const auto line = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset) - m_lineStarts.begin();
        return m_fileName + QLatin1Char(':') + QString::number(line);
    }

    // The chain from a root that `names` stands for at `offset`, or empty when its first name is
    // neither a root nor a local name for one.
    QStringList expand(const QStringList& names, qsizetype offset) const
    {
        // A root name wins over a local name spelled the same.
        if (m_roots.contains(names.first()))
            return names;
        const Alias* best = nullptr;
        for (const Alias& alias : m_aliases) {
            // Of the names in scope the one that begins last wins, so a block's own name hides a
            // file-wide property, which begins at 0.
            if (alias.name == names.first() && alias.begin <= offset && offset < alias.end
                && (!best || alias.begin >= best->begin))
                best = &alias;
        }
        if (!best)
            return {};
        // With `devices` bound to app.devices, `devices.wall` becomes {"app", "devices", "wall"}.
        return best->chain + names.mid(1);
    }

    void collectAliases()
    {
        const QString& code = m_source.code;
        // The lookahead accepts only a bare chain as the whole value: `const n = app.count + 1`
        // binds nothing, since n is not the object itself.
        static const QRegularExpression local(QStringLiteral(R"(\b(?:const|let|var)\s+([A-Za-z_$][\w$]*)\s*=\s*()")
                                              + kChain + QStringLiteral(R"()\s*(?=[;\n}]|$))"));
        static const QRegularExpression property(QStringLiteral(R"(\bproperty\s+[\w.<>]+\s+([A-Za-z_$][\w$]*)\s*:\s*()")
                                                 + kChain + QStringLiteral(R"()\s*(?=[;\n}]|$))"));
        struct Found {
            qsizetype offset;
            bool fileWide;
            QString name, chain;
        };
        QList<Found> found;
        for (auto it = local.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            found.append({match.capturedStart(), false, match.captured(1), match.captured(2)});
        }
        for (auto it = property.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            found.append({match.capturedStart(), true, match.captured(1), match.captured(2)});
        }
        // Source order lets one local name build on another: after `const d = app.devices`, `const
        // w = d.wall` finds d already added and stands for app.devices.wall.
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.offset < b.offset; });
        for (const Found& f : found) {
            const QStringList chain = expand(chainNames(f.chain), f.offset);
            if (chain.isEmpty())
                continue;
            m_aliases.append({f.name, chain, f.fileWide ? 0 : f.offset,
                              f.fileWide ? code.size() : enclosingBlockEnd(code, f.offset)});
        }
    }

    void collectMemberChains()
    {
        const QString& code = m_source.code;
        // The lookbehind keeps a match from starting inside a word or after a dot, so
        // `other.app.x` is not taken for a use of `app`.
        static const QRegularExpression chain(
            QStringLiteral(R"((?<![\w$.])[A-Za-z_$][\w$]*(?:\s*\.\s*[A-Za-z_$][\w$]*)+)"));
        for (auto it = chain.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            const QStringList names = expand(chainNames(match.captured()), match.capturedStart());
            // Catches the empty list that expand() gives for a chain with no root behind it.
            if (names.size() < 2)
                continue;
            qsizetype after = match.capturedEnd();
            while (after < code.size() && code[after].isSpace())
                ++after;
            const bool called = after < code.size() && code[after] == QLatin1Char('(');
            m_scan.members.append({names, called, false, where(match.capturedStart())});
        }
    }

    // Signals handled in `Connections { target: <chain> ... }`: `function onFooChanged()` and
    // `onFooChanged:` at the block's own level.
    void collectHandlers()
    {
        const QString& code = m_source.code;
        static const QRegularExpression block(QStringLiteral(R"(\bConnections\s*\{)"));
        static const QRegularExpression target(QStringLiteral(R"(\btarget\s*:\s*()") + kChain + QLatin1Char(')'));
        static const QRegularExpression handler(
            QStringLiteral(R"((?:\bfunction\s+on([A-Z][\w$]*)\s*\()|(?:(?<![\w$.])on([A-Z][\w$]*)\s*:))"));
        for (auto it = block.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            const qsizetype open = match.capturedEnd();
            const qsizetype close = enclosingBlockEnd(code, open);
            // Nested blocks are blanked so that neither a child object's `target` nor code inside
            // a handler body is read as this block's own.
            const QString level = blockOwnLevel(code, open, close);
            const auto targetMatch = target.match(level);
            if (!targetMatch.hasMatch())
                continue;
            const QStringList object = expand(chainNames(targetMatch.captured(1)), open + targetMatch.capturedStart());
            if (object.isEmpty())
                continue;
            for (auto h = handler.globalMatch(level); h.hasNext();) {
                const auto found = h.next();
                QString signal = found.captured(1).isEmpty() ? found.captured(2) : found.captured(1);
                // The handler's name without "on" has its first letter lowered to give the signal:
                // onFooChanged yields fooChanged.
                signal[0] = signal[0].toLower();
                m_scan.members.append({object + QStringList{signal}, false, true, where(open + found.capturedStart())});
            }
        }
    }

    void collectFiles()
    {
        // The whole literal has to be a relative-looking path; a colon is not accepted, so
        // "qrc:/Main.qml" is passed over.
        static const QRegularExpression fileName(QStringLiteral(R"(^[\w./-]+\.(?:qml|js)$)"));
        const QString dir = QFileInfo(m_fileName).path();
        for (const QmlLiteral& literal : m_source.literals) {
            // Names are taken relative to the folder of the scanned file: "../Shell.qml" in
            // pages/Home.qml becomes "Shell.qml".
            if (fileName.match(literal.text).hasMatch())
                m_scan.files.append({QDir::cleanPath(dir + QLatin1Char('/') + literal.text), where(literal.offset)});
        }
    }

    QString m_fileName;
    BlankedSource m_source;
    QStringList m_roots;
    QList<qsizetype> m_lineStarts;
    QList<Alias> m_aliases;
    QmlSourceScan m_scan;
};

}  // namespace

QmlSourceScan scanQmlSource(const QString& fileName, const QString& text, const QStringList& roots)
{
    return Scanner(fileName, text, roots).scan();
}
