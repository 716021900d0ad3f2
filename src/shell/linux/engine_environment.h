#pragma once
// The page is painted on the CPU (see shell.cpp), yet GTK and WebKit's UI
// process each set OpenGL up at start: GDK looks for GLX visuals when it opens
// the display, and WebKit makes an EGL display, and a GL context on it, to
// learn which GPU render node to hand its web process. With a software GL
// driver that loads and runs LLVM in the launcher's own process (about 25 MiB
// of its memory, and time before the web process is even started); with a
// GPU, the GPU's driver. Neither is used afterwards. GTK's and WebKit's own
// environment variables skip both, and tell nothing else.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvane::shell {

using EnvironmentValues = std::vector<std::pair<std::string, std::string>>;

// The render node the web process is given, so that WebKit does not ask EGL:
// the first of `dri_folder`'s render nodes by number (renderD128 before
// renderD129), which is the one WebKit's own answer names on a machine with
// one GPU. Where there is none (a virtual machine, a software-only display),
// a path that names no device, which the web process treats as WebKit's own
// empty answer: it has no node to open and uses its display without one.
[[nodiscard]] std::string render_node_for_engine(const std::filesystem::path& dri_folder);

// The variables for a CPU-painted page, with the render node from /dev/dri.
[[nodiscard]] EnvironmentValues cpu_painting_environment();

// Sets each of `values` that the environment does not hold already (a value
// the user set is kept) and returns the names it set. Called once, before any
// thread is started (Shell::prepare_process): setting a variable while other
// threads read the environment is a data race. They stay set for the
// process's life, since WebKit reads them again for each web process it
// starts (a new one after a crash); the programs the launcher starts are
// given the environment without the names returned
// (platform/linux/started_environment.h).
[[nodiscard]] std::vector<std::string> set_where_unset(const EnvironmentValues& values);

}  // namespace corvane::shell
