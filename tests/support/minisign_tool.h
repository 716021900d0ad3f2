#pragma once
// Keys and signatures made by the real `minisign` program, in the Base64 form
// the launcher's settings and update manifests carry them.
#include <string>

#include "crypto/base64.h"
#include "support/temp_folder.h"

namespace corvane::testing {

inline std::string base64_of_file(const std::filesystem::path& path) {
  return crypto::base64_encode(read_bytes(path));
}

class MinisignKey {
 public:
  // `folder` keeps the key pair; `name` keeps two keys in one folder apart.
  MinisignKey(const std::filesystem::path& folder, const std::string& name)
      : secret_(folder / (name + ".key")), public_(folder / (name + ".pub")) {
    run_or_throw("minisign -G -W -s '" + secret_.string() + "' -p '" + public_.string() + "' >/dev/null");
  }

  // Base64 of the public-key file (the 152-character build setting).
  std::string public_key_base64() const { return base64_of_file(public_); }
  const std::filesystem::path& public_key_file() const { return public_; }

  // Signs `file` (prehashed by default, `legacy` for the older form) and
  // returns the Base64 of the signature file.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "timestamp:0\tfile:update") const {
    const auto signature = file.string() + ".minisig";
    run_or_throw("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + secret_.string() + "' -m '" +
                 file.string() + "' -x '" + signature + "' -t '" + trusted_comment +
                 "' </dev/null >/dev/null");
    return base64_of_file(signature);
  }

 private:
  std::filesystem::path secret_;
  std::filesystem::path public_;
};

}  // namespace corvane::testing
