#pragma once
// One running launcher per user and identifier. Windows: named mutex, hidden
// message window and WM_COPYDATA; Linux: a lock file and a local socket.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::platform {

using SecondLaunch = std::function<void(std::vector<std::string> args, std::string cwd)>;

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
};

enum class InstanceRole { First, HandedOver, Independent };

// Hands the command line to a running instance (role HandedOver: the caller
// exits with status 0) or becomes the receiver, calling `on_second_launch` on
// the main thread for each later launch.
struct InstanceClaim {
  InstanceRole role;
  std::unique_ptr<SingleInstance> guard;
};
InstanceClaim claim_single_instance(const std::string& identifier, const std::vector<std::string>& argv,
                                    SecondLaunch on_second_launch);

}  // namespace corvane::platform
