#pragma once
// The environment of the programs the launcher starts (apps, installers, the
// desktop's opener, a new copy of itself). The launcher sets a few variables
// for the libraries it uses itself (the window's engine reads them), and they
// stay set for the process's life: changing the environment while other
// threads run is a data race in glibc (setenv may move the variable array
// while another thread's getenv reads it, and libcurl's worker threads read
// the proxy variables). So the variables are set once, at the very start,
// and the programs the launcher starts are given the environment without
// them, which this file builds.
#include <span>
#include <string>

namespace corvane::platform {

// Names variables that the programs this process starts must not inherit,
// and takes from the environment as it is now the environment they are given:
// this process's, without `names`. Called at most once, first thing in the
// process, before any thread is started; what it builds is not changed
// afterwards, so the starting calls read it without a lock. Until it is
// called, started programs inherit the environment as it is.
void keep_from_started_programs(std::span<const std::string> names);

// The environment for a program this process starts, for posix_spawn's or
// g_spawn_async's `envp`: what keep_from_started_programs built, or this
// process's environment where it was not called.
[[nodiscard]] char* const* started_program_environment();

}  // namespace corvane::platform
