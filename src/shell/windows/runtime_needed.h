#pragma once
// Tells the user, in a message box, that the web view could not start and
// what to install. A windowed program's standard error is invisible on
// Windows, so this is the text the user actually sees.
#include <string>

namespace corvane::shell::win {

// The box's title: "<product> cannot start".
std::wstring runtime_needed_title(const std::wstring& product);

// Shows the box and returns when the user has closed it.
void show_runtime_needed(const std::wstring& product, const std::string& error);

}  // namespace corvane::shell::win
