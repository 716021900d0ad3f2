#pragma once
// Building Win32 command lines: CreateProcessW takes one text that the started
// program splits again by the C runtime's rules, so every argument is quoted
// in the form those rules read back unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::win {

// Appends `arg` to `line` (with a separating space when `line` is not empty),
// quoted when it is empty or holds a space, tab or double quote.
void append_argument(std::wstring& line, std::wstring_view arg);

std::wstring join_arguments(const std::vector<std::wstring>& args);

// <system folder>\<program>, so that a program of the same name in the
// current folder or beside the launcher is never started instead.
std::wstring system_program(std::wstring_view program);

}  // namespace corvane::platform::win
