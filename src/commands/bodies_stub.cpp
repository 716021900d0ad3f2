// Placeholder bodies until the real ones land; each answers with an error.
#include "commands/download.h"
#include "commands/shared_auth.h"
#include "commands/uninstall.h"

namespace corvane {

Result<std::string> download_and_run(EventSink&, const DownloadArgs&) { return fail("not implemented"); }
Result<void> run_file(const std::string&) { return fail("not implemented"); }
Result<bool> uninstall_app(const std::string&, const std::optional<std::string>&) {
  return fail("not implemented");
}
Result<void> save_shared_auth(const std::string&) { return fail("not implemented"); }
Result<void> clear_shared_auth() { return fail("not implemented"); }

}  // namespace corvane
