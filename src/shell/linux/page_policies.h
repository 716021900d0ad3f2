#pragma once
// What the Linux window lets its page do beyond showing the own origin: as on
// Windows, nothing. Navigations away from the own origin and new windows are
// cancelled (a link the user follows from the own page goes to the default
// browser instead), responses the view cannot show (downloads) are dropped, a
// download started any other way is cancelled, drops onto the view are off,
// and every permission the page asks for (camera, microphone, location,
// notifications, clipboard reading) is denied without asking the user.
#include <webkit2/webkit2.h>

namespace corvane::shell {

// Connects these rules to `view` and its web context.
void apply_page_policies(WebKitWebView* view);

}  // namespace corvane::shell
