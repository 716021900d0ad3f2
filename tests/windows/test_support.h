#pragma once
// Small helpers the Windows tests share: temporary folders, helper programs
// beside the test program, waiting for files and processes.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace corvane::test {

// The temporary folder all host tests use (tests/support/temp_folder.h).
using testing::TempFolder;

// The folder of the running test program, where the helper programs are built.
std::filesystem::path program_folder();

// Runs a program with arguments, waits for it and returns its exit code
// (or -1 when it could not be started).
int run_and_wait(const std::wstring& program, const std::vector<std::wstring>& args,
                 std::chrono::seconds limit = std::chrono::seconds(60));

// Polls until `ready` holds or the limit passes; true when it held.
bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(30));

// Whether a process with this image name (compared without regard to case) runs.
bool process_running(const std::wstring& image);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace corvane::test
