/*
 * Parses fault rules for media streams and applies their damage to encoded units. The text form is
 * split into a field map and handed to the same check as the JSON form, so both obey the same
 * limits. A connection takes a matching rule from the plan and then calls the corrupting and
 * truncating functions on the frames that the rule hits.
 */
#include "media/media_faults.h"

#include <QJsonObject>

namespace kvsim {

std::optional<MediaFault> MediaFault::fromFields(const QVariantMap& fields, QString* error)
{
    MediaFault f;
    // Maps each numeric key to its field, so a further number needs just an entry here and, if its
    // minimum isn't 0, a case below.
    const QList<QPair<QString, int*>> numbers{{"dropAfter", &f.dropAfter}, {"stallAfter", &f.stallAfter},
                                              {"corruptAt", &f.corruptAt}, {"truncateAt", &f.truncateAt},
                                              {"count", &f.count},         {"times", &f.times}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.key() == QLatin1String("sbid")) {
            f.sbid = it.value().toString();
            continue;
        }
        auto number =
            std::find_if(numbers.cbegin(), numbers.cend(), [&](const auto& n) { return n.first == it.key(); });
        if (number == numbers.cend()) {
            *error = QStringLiteral("unknown media fault key \"%1\"").arg(it.key());
            return std::nullopt;
        }
        bool ok = false;
        // Going through text accepts both 30 and "30" from JSON; 2.5 fails, as it isn't a whole
        // number.
        const int value = it.value().toString().trimmed().toInt(&ok);
        // A count of 0 would make an empty range in hits, so it starts at 1; times goes down to
        // -1, which means every stream.
        const int least = number->first == QLatin1String("times") ? -1
            : number->first == QLatin1String("count")             ? 1
                                                                  : 0;
        if (!ok || value < least) {
            *error = QStringLiteral("%1 must be a whole number, not \"%2\"").arg(it.key(), it.value().toString());
            return std::nullopt;
        }
        *number->second = value;
    }
    // Such a rule would be taken by a stream and use up its times without any effect.
    if (f.dropAfter == 0 && f.stallAfter == 0 && f.corruptAt == 0 && f.truncateAt == 0) {
        *error = QStringLiteral("a media fault needs dropAfter, stallAfter, corruptAt or truncateAt");
        return std::nullopt;
    }
    return f;
}

std::optional<MediaFault> MediaFault::fromText(const QString& text, QString* error)
{
    QVariantMap fields;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        // Covers both a part without "=" (-1) and one with an empty key (0). Empty text passes the
        // loop and is rejected by fromFields for naming no fault.
        if (eq <= 0) {
            *error = QStringLiteral("a media fault is key=value[,key=value]..., not \"%1\"").arg(text);
            return std::nullopt;
        }
        fields.insert(part.left(eq).trimmed(), part.mid(eq + 1));
    }
    return fromFields(fields, error);
}

QJsonObject MediaFault::toJson() const
{
    return {{"sbid", sbid},           {"dropAfter", dropAfter},   {"stallAfter", stallAfter},
            {"corruptAt", corruptAt}, {"truncateAt", truncateAt}, {"count", count},
            {"times", times}};
}

std::optional<MediaFault> MediaFaultPlan::take(const QString& sbid)
{
    return takeFirst([&](const MediaFault& f) { return f.sbid.isEmpty() || f.sbid == sbid; });
}

QByteArray corruptUnit(const QByteArray& unit)
{
    // Start codes stay where they are; every byte of the NAL units' bodies is inverted.
    QByteArray out = unit;
    int zeros = 0;
    bool header = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const auto b = quint8(out.at(i));
        // The byte after a start code is kept, so the NAL type stays readable. Zeros stay too: 00
        // 00 01 65 88 00 becomes 00 00 01 65 77 00.
        if (header) {
            header = false;
        } else if (zeros >= 2 && b == 1) {
            header = true;
        } else if (b != 0) {
            out[i] = char(~b);
        }
        // Counts zeros of the input, since b was read before the inversion.
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

QByteArray truncateUnit(const QByteArray& unit)
{
    // Rounds down: 1001 bytes become 500, and a single byte becomes an empty unit.
    return unit.left(unit.size() / 2);
}

}  // namespace kvsim
