/*
 * Converts the thumbnail settings between JSON and the struct. Both directions walk one table for
 * the integer members, while the booleans and texts are handled by name, so a new one of those
 * needs a branch in the parser and an insert in the writer. Parsing stops at the first bad member.
 */
#include "thumbs/thumb_settings.h"

#include <QStringList>

namespace kvsim {

namespace {

struct Field {
    const char* name;
    int ThumbSettings::*member;
    int min;
    int max;
};

// Both ends of a range are allowed: fps takes 1 and 60 but refuses 0 and 61.
constexpr Field kFields[] = {
    {"fps", &ThumbSettings::fps, 1, 60},
    {"ttlSeconds", &ThumbSettings::ttlSeconds, -86400, 86400},
    {"stallAfter", &ThumbSettings::stallAfter, -1, 1000000},
    {"malformedEvery", &ThumbSettings::malformedEvery, 0, 1000000},
    {"scale", &ThumbSettings::scale, 1, 100},
};

// The empty entry lets a request send "" to state that stills do not fail.
const QStringList kStillFaults{QString(), QStringLiteral("missing"), QStringLiteral("short"),
                               QStringLiteral("lossless"), QStringLiteral("thin")};

}  // namespace

bool ThumbSettings::fromJson(const QJsonObject& json, ThumbSettings* out, QString* error)
{
    // Filled apart from *out, so a refused request leaves the caller's settings as they were. A
    // member left out goes back to its default, not to its current value.
    ThumbSettings settings;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == QLatin1String("http1Only") || it.key() == QLatin1String("holdStills")) {
            if (!it.value().isBool()) {
                *error = QStringLiteral("%1 must be true or false").arg(it.key());
                return false;
            }
            (it.key() == QLatin1String("http1Only") ? settings.http1Only : settings.holdStills) = it.value().toBool();
            continue;
        }
        if (it.key() == QLatin1String("placeholderMark")) {
            if (!it.value().isString()) {
                *error = QStringLiteral("placeholderMark must be a text");
                return false;
            }
            settings.placeholderMark = it.value().toString();
            continue;
        }
        if (it.key() == QLatin1String("stillFault")) {
            if (!it.value().isString() || !kStillFaults.contains(it.value().toString())) {
                *error = QStringLiteral("stillFault must be one of: %1").arg(kStillFaults.join(QStringLiteral(", ")));
                return false;
            }
            settings.stillFault = it.value().toString();
            continue;
        }
        // Stays null when no table name matches, which is how a misspelt member gets refused.
        const Field* field = nullptr;
        for (const Field& f : kFields)
            if (it.key() == QLatin1String(f.name))
                field = &f;
        if (!field) {
            *error = QStringLiteral("unknown thumbnail setting \"%1\"").arg(it.key());
            return false;
        }
        const double value = it.value().toDouble(qQNaN());
        // A text or boolean stops at isDouble. The cast drops the fraction, so 12.5 differs from
        // 12 and is refused, while 12.0 passes.
        if (!it.value().isDouble() || value != int(value) || value < field->min || value > field->max) {
            *error =
                QStringLiteral("%1 must be a whole number from %2 to %3").arg(it.key()).arg(field->min).arg(field->max);
            return false;
        }
        settings.*(field->member) = int(value);
    }
    *out = settings;
    return true;
}

QJsonObject ThumbSettings::toJson() const
{
    QJsonObject json;
    // Uses the same keys the parser accepts.
    for (const Field& f : kFields)
        json.insert(QLatin1String(f.name), this->*(f.member));
    json.insert(QLatin1String("http1Only"), http1Only);
    json.insert(QLatin1String("holdStills"), holdStills);
    json.insert(QLatin1String("placeholderMark"), placeholderMark);
    json.insert(QLatin1String("stillFault"), stillFault);
    return json;
}

}  // namespace kvsim
