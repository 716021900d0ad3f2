#pragma once
#include <string_view>

namespace corvane::bridge {

// Defines window.__CORVANE__ {invoke, listen, __emit}. Injected at document
// start, before the page's own scripts, into the launcher's own page only.
std::string_view shim_script();

// Sends clicks on external links (target "_blank", or Ctrl/Shift held) to the
// system's default handler instead of navigating the web view.
std::string_view link_click_script();

}  // namespace corvane::bridge
