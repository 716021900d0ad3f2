// The launcher as its next release: the build's own settings with the
// version raised to 0.5.0. The linker's --wrap option (tests/windows/
// CMakeLists.txt) sends main.cpp's call of corvane::app::settings_from_build()
// here, and __real_ reaches the build's own, so nothing else differs.
#include "app/settings.h"

extern "C" corvane::app::Settings __real__ZN7corvane3app19settings_from_buildEv();
extern "C" corvane::app::Settings __wrap__ZN7corvane3app19settings_from_buildEv();

extern "C" corvane::app::Settings __wrap__ZN7corvane3app19settings_from_buildEv() {
  corvane::app::Settings settings = __real__ZN7corvane3app19settings_from_buildEv();
  settings.version = "0.5.0";
  return settings;
}
