#pragma once
// Protection of small secrets (the remembered password) for the current user: AES-256-GCM under a random
// per-user key kept in a 0600 file outside the shell's data directory. A blob made with another key (another
// user's, a lost key) fails to open; the format is recognisable so callers can tell such a blob from text
// that was never protected.

#include <optional>
#include <string>
#include <string_view>

namespace kv::secret {

// Folder of the key file: $KV_SECRET_DIR, else $XDG_CONFIG_HOME/kvpc-secret, else ~/.config/kvpc-secret.
std::string keyDirectory();

// Encrypts plain text; empty optional when the key cannot be made or stored.
std::optional<std::string> protect(std::string_view plain);

// Decrypts a blob made by protect(); empty optional when it is not ours, was altered, or was made elsewhere.
std::optional<std::string> unprotect(std::string_view blob);

// True when the bytes carry this format's marker (whether or not they can be opened here).
bool isProtectedBlob(std::string_view blob);

}  // namespace kv::secret
