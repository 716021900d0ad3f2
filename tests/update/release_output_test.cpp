// A release folder made by scripts/release, read the way a launcher reads
// what the service publishes: its manifest through the update check, its
// installer through the update download and the minisign check.
// scripts/windows/release-check runs this program (it is not a CTest test:
// it needs the folder) with
//   CORVANE_RELEASE_OUT      the release folder
//   CORVANE_RELEASE_PORT     the loopback port the release's URL prefix names
//                            (https://127.0.0.1:<port>/files/)
//   CORVANE_RELEASE_PUBKEY   Base64 of the public key the release was signed for
//   CORVANE_RELEASE_OTHER_PUBKEY  Base64 of another public key
//   CORVANE_RELEASE_VERSION  the release's version
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "crypto/base64.h"
#include "crypto/minisign.h"
#include "update/check.h"
#include "update/download.h"
#include "update/installer_kind.h"
#include "update/signed_version.h"

namespace corvane::update {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The release folder served over HTTPS (the build's test certificate) at the
// port its URL prefix names: latest.json at the root, every file under /files/.
class ReleaseServer {
 public:
  explicit ReleaseServer(const std::string& folder)
      : server_(CORVANE_TEST_SERVER_CERT, CORVANE_TEST_SERVER_KEY),
        port_(std::stoi(env("CORVANE_RELEASE_PORT"))) {
    server_.Get("/latest.json", [folder](const httplib::Request&, httplib::Response& res) {
      res.set_content(read_file(folder + "/latest.json"), "application/json");
    });
    server_.Get(R"(/files/([A-Za-z0-9._-]+))", [folder](const httplib::Request& req, httplib::Response& res) {
      std::ifstream probe(folder + "/" + req.matches[1].str(), std::ios::binary);
      if (!probe) {
        res.status = 404;
        return;
      }
      res.set_content(read_file(folder + "/" + req.matches[1].str()), "application/octet-stream");
    });
    if (!server_.bind_to_port("127.0.0.1", port_))
      throw std::runtime_error("cannot listen on the release port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::SSLServer server_;
  int port_;
  std::thread thread_;
};

class ReleaseOutput : public ::testing::Test {
 protected:
  Result<std::optional<FoundUpdate>> check(const std::string& running_version) {
    return check_for_update({{server_.url("/latest.json")},
                             *parse_version(running_version),
                             {"windows", "x86_64", PackageKind::Nsis},
                             "corvane-updater/" + running_version});
  }

  const std::string folder_ = env("CORVANE_RELEASE_OUT");
  const std::string version_ = env("CORVANE_RELEASE_VERSION");
  ReleaseServer server_{folder_};
};

TEST_F(ReleaseOutput, AnOlderLauncherFindsDownloadsAndVerifiesTheInstaller) {
  const auto found = check("0.0.1");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value()) << "the check found no newer release";
  const FoundUpdate& update = **found;
  const std::string installer = "Corvane-" + version_ + "-setup.exe";
  EXPECT_EQ(update.manifest.version.to_string(), version_);
  EXPECT_EQ(update.download.url, server_.url("/files/" + installer));

  const auto downloaded = download_update(update.download.url, "corvane-updater/0.0.1", {});
  ASSERT_TRUE(downloaded) << downloaded.error();
  const std::string on_disk = read_file(folder_ + "/" + installer);
  ASSERT_EQ(std::string(downloaded->bytes.begin(), downloaded->bytes.end()), on_disk);
  const auto kind = detect_installer_kind(downloaded->bytes);
  ASSERT_TRUE(kind) << kind.error();
  EXPECT_EQ(*kind, InstallerKind::Nsis);

  const auto verified = crypto::minisign::verify_base64(
      env("CORVANE_RELEASE_PUBKEY"), update.download.signature, downloaded->bytes, downloaded->blake2b512);
  EXPECT_TRUE(verified) << verified.error();
  // The signature vouches for the release's version, so it cannot be offered
  // again as a newer one.
  const auto signature = crypto::minisign::decode_signature(update.download.signature);
  ASSERT_TRUE(signature) << signature.error();
  const auto signed_as = signed_version(signature->trusted_comment);
  ASSERT_TRUE(signed_as && *signed_as) << signature->trusted_comment;
  EXPECT_EQ((*signed_as)->to_string(), version_);
  // The signature file beside the installer is the one the manifest carries.
  const auto carried = crypto::base64_decode(update.download.signature);
  ASSERT_TRUE(carried) << carried.error();
  EXPECT_EQ(std::string(carried->begin(), carried->end()), read_file(folder_ + "/" + installer + ".minisig"));

  const auto other =
      crypto::minisign::verify_base64(env("CORVANE_RELEASE_OTHER_PUBKEY"), update.download.signature,
                                      downloaded->bytes, downloaded->blake2b512);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), crypto::minisign::kOtherKey);

  std::vector<std::uint8_t> changed = downloaded->bytes;
  changed[changed.size() / 2] ^= 1;
  const auto tampered =
      crypto::minisign::verify_base64(env("CORVANE_RELEASE_PUBKEY"), update.download.signature, changed);
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error(), crypto::minisign::kVerificationFailed);
}

// The manifest claims the version the executable reports: a launcher of that
// version must not be offered the same release again.
TEST_F(ReleaseOutput, ALauncherOfTheSameVersionIsNotOfferedIt) {
  const auto found = check(version_);
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(found->has_value());
}

}  // namespace
}  // namespace corvane::update
