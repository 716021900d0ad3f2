// Placeholder until the real updater lands: every check fails quietly.
#include "update/updater.h"

namespace corvane::update {
namespace {
class StubUpdater final : public Updater {
 public:
  Result<std::optional<Json>> check() override { return fail("updater not available"); }
  Result<void> download_and_install(std::uint64_t, const Progress&) override {
    return fail("updater not available");
  }
};
}  // namespace

Result<std::unique_ptr<Updater>> Updater::create(Settings, std::function<void()>) {
  return std::make_unique<StubUpdater>();
}

}  // namespace corvane::update
