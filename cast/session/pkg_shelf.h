// Installable packages of the backend's shelves ("public", "base", "mine"), as the viewer's own
// package dialog lists them.
#pragma once

#include "cast/session/cast_config.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvcast {

struct PkgEntry {
    std::string name;
    std::string key;  // the object key, always holding a '/'
    std::string profile;  // the install profile ("rootful_ipa" ...), may be empty or "unknown"
    std::string shelf;

    // An iOS package: its profile says "_ipa", else its name and key end in ".ipa".
    bool isIpa() const;
};

// Appends the entries of a shelf reply: the objects of its "data" array with a key ("Key", or "Id"
// when that is empty) that holds a '/'; the name falls back to the key.
void parsePkgShelf(std::string_view reply, std::string_view shelf, std::vector<PkgEntry>& list);

// Loads one shelf into the list; false (nothing appended) when the request fails or is refused.
bool fetchShelf(const CastConfig& config, std::string_view shelf, std::vector<PkgEntry>& list);

}  // namespace kvcast
