/*
 * Hashes the bytes with the system's CNG SHA-256 provider and formats the 32-byte digest through
 * HexOf; when any step fails, an empty string comes back instead of a digest.
 */
#include "platform/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <array>

#include "platform/Hex.h"

namespace vt::platform {

namespace {

// The system's SHA-256 provider over `bytes`; false when any step fails.
bool Digest(std::span<const std::uint8_t> bytes, std::array<UCHAR, 32>& digest) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool done = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    // Each step runs only when every earlier one succeeded, so a failure skips the rest but still
    // reaches the cleanup below.
    done = done && BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()),
                                                 static_cast<ULONG>(bytes.size()), 0));
    done = done && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    // The hash handle is set only when its creation succeeded, and the provider opened above is
    // closed in every case.
    if (hash != nullptr) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return done;
}

}  // namespace

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    std::array<UCHAR, 32> digest{};
    if (!Digest(bytes, digest)) return {};
    return HexOf(digest);
}

}  // namespace vt::platform
