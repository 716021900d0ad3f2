#pragma once
// What the bridge needs from the window shell. Called on the main thread only.
#include <string>
#include <string_view>

namespace corvane::bridge {

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // Runs script in the page of the main window, if it exists.
  virtual void evaluate(const std::string& script) = 0;
  virtual void toggle_maximize() = 0;
  // Gives the main window keyboard focus; nothing else (no restore, no move).
  virtual void focus() = 0;
  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  virtual std::string shell_version() const = 0;
};

}  // namespace corvane::bridge
