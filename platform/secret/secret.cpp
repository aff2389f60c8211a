/*
 * Encrypts and decrypts short strings with AES-256-GCM under a key kept in a file. A blob is the
 * marker, a 12-byte nonce, the ciphertext and a 16-byte tag, in that order; protect() writes this
 * layout and unprotect() cuts it apart by the same constants. Both read the key from disk on each
 * call through loadKey(), but only protect() lets it create one, since a fresh key could not open
 * an existing blob.
 */
#include "secret.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::secret {
namespace {

constexpr std::string_view kMagic = "KVS1";
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Only a full 32-byte read counts as a key; a missing, unreadable or shorter file gives nothing.
std::optional<std::string> readKey(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string key(kKeySize, '\0');
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(kKeySize))
        return std::nullopt;
    return key;
}

// Loads the user's key, creating it on first use. Creation is exclusive so two processes starting at once
// agree on one key.
std::optional<std::string> loadKey(bool create)
{
    const std::string dir = keyDirectory();
    const std::string path = dir + "/key";
    if (auto key = readKey(path))
        return key;
    if (!create)
        return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    std::string key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
        return std::nullopt;
    // The key is written and synced under a name with this process's id before link() gives it the
    // final one, so a reader of that name finds all 32 bytes.
    const std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails if another process won the race; then its key is the one to use.
    if (!written || (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    ::unlink(tmp.c_str());
    // Read back instead of returning the local key, which is not the stored one when link() found
    // the name taken. An existing file shorter than 32 bytes is not replaced either, and the
    // result is then empty.
    return readKey(path);
}

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char* bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* bytes(std::string& s)
{
    return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

std::string keyDirectory()
{
    if (const char* d = std::getenv("KV_SECRET_DIR"); d && *d)
        return d;
    if (const char* d = std::getenv("XDG_CONFIG_HOME"); d && *d)
        return std::string(d) + "/kvpc-secret";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/kvpc-secret";
}

bool isProtectedBlob(std::string_view blob)
{
    // The shortest blob is 4 + 12 + 16 = 32 bytes, the encryption of an empty text.
    return blob.size() >= kMagic.size() + kNonceSize + kTagSize && blob.substr(0, kMagic.size()) == kMagic;
}

std::optional<std::string> protect(std::string_view plain)
{
    const auto key = loadKey(true);
    if (!key)
        return std::nullopt;
    std::string out(kMagic);
    // A fresh nonce for each call: GCM loses its protection when a nonce repeats under one key.
    std::string nonce(kNonceSize, '\0');
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1)
        return std::nullopt;
    out += nonce;
    CipherCtx c;
    std::string cipher(plain.size() + kTagSize, '\0');
    int len = 0;
    // No nonce length is set because GCM's default is the 12 bytes of kNonceSize.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(c.ctx, bytes(cipher), &len, bytes(plain), static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_EncryptFinal_ex(c.ctx, bytes(cipher) + len, &tail) != 1)
        return std::nullopt;
    cipher.resize(len + tail);
    std::string tag(kTagSize, '\0');
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, bytes(tag)) != 1)
        return std::nullopt;
    return out + cipher + tag;
}

std::optional<std::string> unprotect(std::string_view blob)
{
    if (!isProtectedBlob(blob))
        return std::nullopt;
    const auto key = loadKey(false);
    if (!key)
        return std::nullopt;
    const std::string_view nonce = blob.substr(kMagic.size(), kNonceSize);
    // The size check above keeps this subtraction from wrapping; a 42-byte blob leaves 42 - 4 - 12
    // - 16 = 10 bytes of ciphertext.
    const std::string_view cipher =
        blob.substr(kMagic.size() + kNonceSize, blob.size() - kMagic.size() - kNonceSize - kTagSize);
    std::string tag(blob.substr(blob.size() - kTagSize));
    CipherCtx c;
    std::string plain(cipher.size() + kTagSize, '\0');
    int len = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(c.ctx, bytes(plain), &len, bytes(cipher), static_cast<int>(cipher.size())) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) != 1)
        return std::nullopt;
    int tail = 0;
    // The final step compares the tag, so the decrypted bytes must not be used before it succeeds;
    // a wrong key or an altered blob ends here.
    if (EVP_DecryptFinal_ex(c.ctx, bytes(plain) + len, &tail) != 1)
        return std::nullopt;
    plain.resize(len + tail);
    return plain;
}

}  // namespace kv::secret
