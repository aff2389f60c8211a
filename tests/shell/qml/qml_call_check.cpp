/*
 * Compares the names that scanned QML sources use with what the C++ meta-objects and the set of
 * existing files offer. Member chains are walked property by property from a root object, and file
 * names are looked up in the set. A name that fails is reported as missing unless the pending list
 * excuses it, and the pending list is checked in turn for lines that no longer apply. The
 * resulting report holds missing, stale and malformed entries, which describe() turns into text
 * for a failure message.
 */
#include "qml_call_check.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QRegularExpression>

#include <map>

namespace {

// Separates files from member chains in the pending list. "HomePage.qml" contains a dot and would
// otherwise be split into the chain HomePage, qml.
bool isFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".qml")) || name.endsWith(QLatin1String(".js"));
}

// Compares names without parameters, so any overload will do. The index runs from 0, which
// includes inherited methods.
bool hasMethod(const QMetaObject* object, const QString& name, bool signalOnly)
{
    const QByteArray wanted = name.toUtf8();
    for (int i = 0; i < object->methodCount(); ++i) {
        const QMetaMethod method = object->method(i);
        if (method.name() == wanted && (!signalOnly || method.methodType() == QMetaMethod::Signal))
            return true;
    }
    return false;
}

// The first name of the chain that its object lacks, written from the root ("app.devices.nope"), or
// empty when the chain resolves. A chain stops being checked at a value that is not an object
// (`Theme.primary.r`) or at a method (`app.fooChanged.connect`).
QString unresolvedName(const QStringList& chain, bool called, bool handler,
                       const QHash<QString, const QMetaObject*>& roots)
{
    // The chain must not be empty and its first name must be a key of roots, since an absent key
    // gives a null object that the loop would dereference.
    const QMetaObject* object = roots.value(chain.first());
    QString path = chain.first();
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QString& name = chain[i];
        const bool last = i == chain.size() - 1;
        const int property = object->indexOfProperty(name.toUtf8().constData());
        // A final name that is called or handled has to be a method, so a property of that name
        // does not satisfy it: `app.count()` fails when count is just a property.
        if (property >= 0 && !(last && (called || handler))) {
            const QMetaObject* inner = object->property(property).metaType().metaObject();
            if (!inner || last)
                return {};
            object = inner;
            path += QLatin1Char('.') + name;
            continue;
        }
        if (hasMethod(object, name, handler && last))
            return {};
        // The path holds the part that resolved, so app.devices.nope.x is reported as
        // app.devices.nope, and later uses of the same gap share one entry.
        return path + QLatin1Char('.') + name;
    }
    return {};
}

QString useDetail(const QmlMemberUse& use)
{
    const char* kind = use.handler ? "signal handler" : use.called ? "call" : "read";
    return QStringLiteral("first used at %1 (%2)").arg(use.where, QLatin1String(kind));
}

QStringList names(const QList<QmlCallProblem>& problems)
{
    QStringList out;
    for (const QmlCallProblem& problem : problems)
        out.append(problem.name);
    return out;
}

// Pads the names to the longest one so that the details line up: with names of 5 and 9 characters,
// both details start after 2 + 9 + 2 columns.
QString problemLines(const QList<QmlCallProblem>& problems)
{
    qsizetype width = 0;
    for (const QmlCallProblem& problem : problems)
        width = qMax(width, problem.name.size());
    QString out;
    for (const QmlCallProblem& problem : problems)
        out += QStringLiteral("  %1  %2\n").arg(problem.name.leftJustified(width), problem.detail);
    return out;
}

}  // namespace

QStringList QmlCallReport::missingNames() const
{
    return names(missing);
}

QStringList QmlCallReport::staleNames() const
{
    return names(stale);
}

// Returns an empty string when all three lists are empty. The path serves only as text in the
// messages; nothing is read from it.
QString QmlCallReport::describe(const QString& listPath) const
{
    QString out;
    if (!missing.isEmpty())
        out += QStringLiteral("\nQML reaches names that do not exist. Mend the QML, or add these lines to %1 "
                              "(the name, then the page or invokable that waits for it):\n")
                   .arg(listPath)
            + problemLines(missing);
    if (!stale.isEmpty())
        out += QStringLiteral("\nRemove these lines from %1:\n").arg(listPath) + problemLines(stale);
    if (!malformed.isEmpty())
        out += QStringLiteral("\nLines of %1 without a name and what waits for it:\n  ").arg(listPath)
            + malformed.join(QStringLiteral("\n  ")) + QLatin1Char('\n');
    return out;
}

QmlCallReport checkQmlUses(const QList<QmlSourceScan>& scans, const QHash<QString, const QMetaObject*>& roots,
                           const QSet<QString>& existingFiles, const QString& pendingList)
{
    QmlCallReport report;
    QSet<QString> pending;
    // Captures the first word and demands a second: "app.foo HomePage" gives app.foo, while
    // "app.foo" alone is malformed and so excuses nothing.
    static const QRegularExpression fields(QStringLiteral(R"(^(\S+)\s+\S)"));
    for (const QString& raw : pendingList.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto match = fields.match(line);
        if (match.hasMatch())
            pending.insert(match.captured(1));
        else
            report.malformed.append(line);
    }

    // Each missing name once, at its first use, in name order.
    std::map<QString, QString> missing;
    for (const QmlSourceScan& scan : scans) {
        for (const QmlMemberUse& use : scan.members) {
            const QString name = unresolvedName(use.chain, use.called, use.handler, roots);
            // Scans are visited in the given order and later uses are ignored, so the detail names
            // the first use, while the map sorts the names.
            if (!name.isEmpty() && !missing.count(name))
                missing.emplace(name, useDetail(use));
        }
        for (const QmlFileUse& file : scan.files) {
            if (!existingFiles.contains(file.name) && !missing.count(file.name))
                missing.emplace(file.name, QStringLiteral("first named at %1").arg(file.where));
        }
    }
    for (const auto& [name, detail] : missing) {
        if (!pending.contains(name))
            report.missing.append({name, detail});
    }

    // A QSet has no fixed order, so the names are sorted to keep the report the same from run to
    // run.
    QStringList listed(pending.begin(), pending.end());
    listed.sort();
    for (const QString& name : listed) {
        const QStringList chain = name.split(QLatin1Char('.'));
        // The list does not record how a name is used, so it is checked as a plain read, which a
        // property or a method satisfies. A root name alone never counts as existing here.
        const bool exists = isFileName(name)
            ? existingFiles.contains(name)
            : roots.contains(chain.first()) && chain.size() > 1 && unresolvedName(chain, false, false, roots).isEmpty();
        if (exists)
            report.stale.append({name, QStringLiteral("now exists")});
        else if (!missing.count(name))
            report.stale.append({name, QStringLiteral("no QML file uses it")});
    }
    return report;
}
