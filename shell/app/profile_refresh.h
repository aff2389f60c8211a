#pragma once
// When the profile is reloaded: one minute before the avatar address's signature expires.

#include <QString>

// Milliseconds until the reload for an avatar address whose query may carry "exp" (Unix seconds),
// from 5 s to 1 h; -1 when the address has no future expiry and nothing needs reloading.
qint64 profileRefreshInterval(const QString& avatarUrl, qint64 nowSeconds);
