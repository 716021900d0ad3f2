/*
 * Packs the build-time update endpoint, public key and Windows install mode into the nested JSON
 * the updater reads.
 */
#include "app/config.h"

#include <string>

namespace corvane::config {

Json updater_section() {
  return Json{
      {"endpoints", Json::array({std::string(build::kUpdateEndpoint)})},
      {"pubkey", std::string(build::kUpdatePubkey)},
      {"windows", Json{{"installMode", std::string(build::kWindowsInstallMode)}}},
  };
}

}  // namespace corvane::config
