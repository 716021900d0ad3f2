/*
 * Computes SHA-256 with BCrypt. create() takes the shared provider, sizes a buffer for the hash
 * object and opens a hash in it; update() then feeds that hash and finish() reads the digest.
 * Set-up failures come back as a Result, while later ones go to must().
 */
#include "crypto/windows/sha256_bcrypt.h"

#include <windows.h>
// windows.h must come first.
#include <bcrypt.h>

#include <limits>
#include <vector>

#include "core/must.h"

namespace corvane::crypto::win {

namespace {

// The SHA-256 provider, opened once for the life of the program.
BCRYPT_ALG_HANDLE provider() {
  // The static is set on the first call, also when opening fails: the null handle is then kept,
  // and every later create() fails without another attempt.
  static const BCRYPT_ALG_HANDLE handle = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return BCRYPT_ALG_HANDLE{};
    return h;
  }();
  return handle;
}

}  // namespace

// BCrypt works inside `object` while the hash is open. The destructor body runs before the members
// are destroyed, so the handle is closed while its memory still exists.
struct BcryptSha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;  // the hash object's memory, owned here
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

Result<BcryptSha256> BcryptSha256::create() {
  auto state = std::make_unique<State>();
  const BCRYPT_ALG_HANDLE algorithm = provider();
  if (!algorithm) return fail("SHA-256 is not available");
  DWORD object_size = 0;
  ULONG written = 0;
  NTSTATUS status = BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size),
                                      sizeof(object_size), &written, 0);
  if (!BCRYPT_SUCCESS(status))
    return fail("SHA-256 is not available (status " + std::to_string(status) + ")");
  // Not to be resized once the hash exists, as BCrypt holds a pointer into it.
  state->object.resize(object_size);
  status = BCryptCreateHash(algorithm, &state->hash, state->object.data(), object_size, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status))
    return fail("SHA-256 is not available (status " + std::to_string(status) + ")");
  return BcryptSha256(std::move(state));
}

BcryptSha256::BcryptSha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Moves only the pointer, so the buffer stays where it is. A moved-from object has no state and
// must not be fed or finished.
BcryptSha256::BcryptSha256(BcryptSha256&&) noexcept = default;
BcryptSha256& BcryptSha256::operator=(BcryptSha256&&) noexcept = default;
BcryptSha256::~BcryptSha256() = default;

void BcryptSha256::update(std::span<const std::uint8_t> data) {
  // BCryptHashData takes at most 4 GiB per call.
  while (!data.empty()) {
    // 5 GiB goes in as 4294967295 bytes and then 1073741825.
    const auto piece = std::min<std::size_t>(data.size(), std::numeric_limits<ULONG>::max());
    must(BCRYPT_SUCCESS(
             BCryptHashData(state_->hash, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(piece), 0)),
         "SHA-256 could not be computed");
    data = data.subspan(piece);
  }
}

std::array<std::uint8_t, 32> BcryptSha256::finish() {
  std::array<std::uint8_t, 32> digest{};
  must(BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)),
       "SHA-256 could not be computed");
  return digest;
}

}  // namespace corvane::crypto::win
