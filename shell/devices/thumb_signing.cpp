#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "devices/thumb_signing.h"

#include <QDateTime>
#include <QNetworkReply>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kFailurePauseSecs = 15;  // a failed signing is not tried again for this long per key
constexpr qint64 kResignAheadSecs = 20;  // signatures are renewed this long before they expire
// Floor of the renewal delay: a signature with less than 25 seconds left is still followed by a 5
// second wait.
constexpr qint64 kMinResignSecs = 5;
// Shorter than the failure pause, yet not held up by it: the timer calls requestThumbSign directly
// and does not consult the cache.
constexpr int kHeldRetryMs = 8000;
const QString kStillWidth = QStringLiteral("400");

// The cache key and the form field both go through here, so an empty scale and "15" share one
// entry.
QString effectiveScale(const QString& scale)
{
    return scale.isEmpty() ? QStringLiteral("15") : scale;
}

// An expiry far ahead (or a hostile one) must not overflow the timer into firing at once.
int resignDelayMs(qint64 expiry, qint64 now)
{
    // An expiry 300 seconds ahead gives 280 seconds; one already past gives the 5 second floor.
    const qint64 secs = std::max(kMinResignSecs, expiry - now - kResignAheadSecs);
    // The cap is 2147483 seconds, so the product in milliseconds still fits an int.
    return int(std::min<qint64>(secs, std::numeric_limits<int>::max() / 1000) * 1000);
}

// The cached URL under key while it is valid; renews it ahead of expiry, asks for it when it is
// missing or expired, and stays quiet during the pause after a failure.
template <typename Sign>
QString lookupSigned(const QHash<QString, SignedUrlEntry>& cache, const QString& key, Sign sign)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto it = cache.constFind(key);
    // An entry that expires in this very second already counts as expired.
    if (it == cache.cend() || it->expiresAt <= now) {
        sign();
        return {};
    }
    // Copied before sign() runs, so the result does not depend on the iterator staying valid.
    const QString url = it->url;
    // An empty url is a failure still in its pause, so it must not trigger a request. A real one
    // in its last 20 seconds is renewed while it is still handed out.
    if (!url.isEmpty() && it->expiresAt <= now + kResignAheadSecs)
        sign();
    return url;
}

}  // namespace

QString AppController::signPath(const QString& action) const
{
    return (m_role == QLatin1String("user") ? QStringLiteral("client/") : QStringLiteral("screen/")) + action;
}

void AppController::requestSign(const QString& key, const QString& action, const QString& sbid,
                                const std::pair<QString, QString>& field,
                                std::function<void(const QJsonObject& json, const QString& url)> done)
{
    if (pendingSignKeys.contains(key) || token.isEmpty())
        return;
    pendingSignKeys.insert(key);
    QUrlQuery form;
    addFormField(form, QStringLiteral("sbid"), sbid);
    addFormField(form, field.first, field.second);
    QNetworkReply* reply = postForm(m_apiBase, signPath(action), form, true);
    onSessionReply(reply, [this, reply, key, done = std::move(done)] {
        pendingSignKeys.remove(key);
        const ApiResult result = judgeReply(reply, QString());
        const QString url =
            result.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString();
        done(result.json, result.ok ? url : QString());
    });
}

void AppController::requestThumbSign(const QString& sbid)
{
    const QString scale = effectiveScale(thumbScale);
    const QString key = gatewayThumbKey(sbid, scale);
    requestSign(key, QStringLiteral("thumb.sign"), sbid, {QStringLiteral("scale"), scale},
                [this, key, sbid](const QJsonObject& json, const QString& url) {
                    const QString msg = json.value(QStringLiteral("msg")).toString();
                    const bool ok = !url.isEmpty();
                    const qint64 now = QDateTime::currentSecsSinceEpoch();
                    SignedUrlEntry entry;
                    if (ok) {
                        privacyHeldIds.remove(sbid);
                        entry = SignedUrlEntry{url, signedUrlExpiry(url)};
                    } else {
                        // Held back for maintenance: only personal accounts are told so, in the message.
                        if (m_role == QLatin1String("user") && msg.contains(QStringLiteral("维护")))
                            privacyHeldIds.insert(sbid);
                        entry = SignedUrlEntry{QString(), now + kFailurePauseSecs};
                    }
                    thumbUrlCache.insert(key, entry);
                    emit thumbConfigChanged();
                    if (ok)
                        afterInSession(resignDelayMs(entry.expiresAt, now), [this, sbid] { requestThumbSign(sbid); });
                    else if (privacyHeldIds.contains(sbid))
                        afterInSession(kHeldRetryMs, [this, sbid] { requestThumbSign(sbid); });
                });
}

// Sets no renewal timer, unlike requestThumbSign; a still is renewed when a lookup finds it close
// to expiry.
void AppController::requestSnapshotSign(const QString& sbid, const QString& width)
{
    const QString key = snapshotKey(sbid, width);
    requestSign(key, QStringLiteral("snapshot.sign"), sbid, {QStringLiteral("w"), width},
                [this, key](const QJsonObject&, const QString& url) {
                    // Starts out as the failure entry; a URL in the reply overwrites both fields.
                    SignedUrlEntry entry{QString(), QDateTime::currentSecsSinceEpoch() + kFailurePauseSecs};
                    if (!url.isEmpty()) {
                        entry.url = resolveBackendUrl(url);
                        entry.expiresAt = signedUrlExpiry(entry.url);
                    }
                    thumbUrlCache.insert(key, entry);
                    emit thumbConfigChanged();
                });
}

QString AppController::signedThumbPath(const QString& sbid)
{
    // Capturing sbid by reference works because lookupSigned calls the lambda before it returns;
    // requestThumbSign makes its own copy for the reply.
    return lookupSigned(thumbUrlCache, gatewayThumbKey(sbid, effectiveScale(thumbScale)),
                        [this, &sbid] { requestThumbSign(sbid); });
}

QString AppController::signedSnapshotUrl(const QString& sbid, const QString& width)
{
    return lookupSigned(thumbUrlCache, snapshotKey(sbid, width),
                        [this, &sbid, &width] { requestSnapshotSign(sbid, width); });
}

QString AppController::tileUrl(const QString& sbid, bool stream)
{
    const QString s = sbid.trimmed();
    if (s.isEmpty() || token.isEmpty() || isDemoSession() || privacyHeldIds.contains(s))
        return {};
    // A new m_thumbRev changes the address text, so a picture cached under the old address is not
    // reused.
    const QString revision = QStringLiteral("&_=") + QString::number(m_thumbRev);
    // Without a gateway there are stills alone, and stream has no effect.
    if (thumbGatewayBase.isEmpty()) {
        const QString still = signedSnapshotUrl(s, kStillWidth);
        return still.isEmpty() ? QString() : still + revision;
    }
    const QString path = signedThumbPath(s);
    if (path.isEmpty())
        return {};
    // Still and stream use the same signed path and cache entry; the first segment is what
    // differs.
    return thumbGatewayBase + QLatin1Char('/') + (stream ? streamPathOf(path) : path) + revision;
}

QString AppController::thumbUrl(const QString& sbid)
{
    return tileUrl(sbid, true);
}

QString AppController::thumbStillUrl(const QString& sbid)
{
    return tileUrl(sbid, false);
}

bool AppController::privacyHeld(const QString& sbid) const
{
    return privacyHeldIds.contains(sbid.trimmed());
}
