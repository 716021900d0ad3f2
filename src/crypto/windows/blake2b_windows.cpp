#include "crypto/blake2b.h"
#include "crypto/windows/sodium_windows.h"

namespace corvane::crypto {

Blake2b512Digest blake2b512(std::span<const std::uint8_t> data) { return win::blake2b_512(data); }

}  // namespace corvane::crypto
