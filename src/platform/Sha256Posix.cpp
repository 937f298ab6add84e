/*
 * Hashes the whole span in a single nettle SHA-256 update and returns the 32-byte digest as 64
 * lower-case hex digits through HexOf.
 */
#include "platform/Sha256.h"

#include <nettle/sha2.h>

#include <array>

#include "platform/Hex.h"

namespace vt::platform {

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return HexOf(digest);
}

}  // namespace vt::platform
