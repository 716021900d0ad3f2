// The uninstall entries as the launcher reads them from the real registry,
// filled by the system's own `reg add` (Wine's reg.exe under Wine).
#include <gtest/gtest.h>

#include <vector>

#include "platform/uninstall_entries.h"
#include "test_support.h"

using namespace corvane;

namespace {

// The trailing backslash lets a test append its key name directly.
const std::wstring kHkcu = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Writing under HKLM needs administrator rights on Windows; without them reg.exe ends with a
// status other than 0 and reg_add reports it.
const std::wstring kHklm = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring kWow = L"HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Writes one value per call and creates the key if it is missing. /f overwrites without asking,
// since a prompt would leave the test waiting. The return type must be void because a failed
// ASSERT_EQ returns from here; it ends this helper, not the calling test.
void reg_add(const std::wstring& key, const std::wstring& value, const std::wstring& type,
             const std::wstring& data) {
  ASSERT_EQ(test::run_and_wait(L"reg.exe", {L"add", key, L"/v", value, L"/t", type, L"/d", data, L"/f"}), 0)
      << "reg add " << std::string(key.begin(), key.end());
}

// The exit status is ignored because TearDown asks for all five keys while a test creates at most
// three, so reg.exe fails for the absent ones.
void reg_delete(const std::wstring& key) { test::run_and_wait(L"reg.exe", {L"delete", key, L"/f"}); }

// Entries whose display name begins with "CorvaneTest", in visiting order.
std::vector<platform::UninstallEntry> test_entries() {
  std::vector<platform::UninstallEntry> found;
  // The real registry also holds the entries of installed programs, so the name prefix picks out
  // the test's own. Returning true keeps the search going through all locations.
  platform::visit_uninstall_entries([&](const platform::UninstallEntry& entry) {
    if (entry.display_name && entry.display_name->rfind("CorvaneTest", 0) == 0) found.push_back(entry);
    return true;
  });
  return found;
}

// Cleans up after each test, even one that failed. A key used by a new test must be added to this
// list, or its entry stays in the registry and upsets the entry counts of other tests.
class UninstallRegistry : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& key : {kHkcu + L"CorvaneTestA", kHklm + L"CorvaneTestB", kHklm + L"CorvaneTestC",
                            kWow + L"CorvaneTestD", kHkcu + L"CorvaneTestE"})
      reg_delete(key);
  }
};

}  // namespace

TEST_F(UninstallRegistry, VisitsCurrentUserThenMachineThen32BitEntries) {
  // Added in the opposite order of the search, so that only the location
  // decides which comes first.
  reg_add(kWow + L"CorvaneTestD", L"DisplayName", L"REG_SZ", L"CorvaneTest Notes (32-bit)");
  reg_add(kWow + L"CorvaneTestD", L"UninstallString", L"REG_EXPAND_SZ", L"%SystemRoot%\\unins32.exe");
  reg_add(kHklm + L"CorvaneTestB", L"DisplayName", L"REG_SZ", L"CorvaneTest Notes");
  reg_add(kHklm + L"CorvaneTestB", L"UninstallString", L"REG_SZ", L"C:\\machine\\unins.exe");
  reg_add(kHkcu + L"CorvaneTestA", L"DisplayName", L"REG_SZ", L"CorvaneTest Notes");
  reg_add(kHkcu + L"CorvaneTestA", L"QuietUninstallString", L"REG_SZ", L"\"C:\\user\\unins.exe\" /S");
  reg_add(kHkcu + L"CorvaneTestA", L"UninstallString", L"REG_SZ", L"\"C:\\user\\unins.exe\"");

  const auto entries = test_entries();
  // A and B share one display name, yet both are expected: equal names are not merged.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].quiet_uninstall_string, "\"C:\\user\\unins.exe\" /S");
  EXPECT_EQ(entries[0].uninstall_string, "\"C:\\user\\unins.exe\"");
  EXPECT_EQ(entries[1].uninstall_string, "C:\\machine\\unins.exe");
  EXPECT_FALSE(entries[1].quiet_uninstall_string);
  // REG_EXPAND_SZ stays unexpanded: the command interpreter expands it.
  EXPECT_EQ(entries[2].display_name, "CorvaneTest Notes (32-bit)");
  EXPECT_EQ(entries[2].uninstall_string, "%SystemRoot%\\unins32.exe");
}

TEST_F(UninstallRegistry, ReadsOnlyStringValuesAndMultiStringsAsLines) {
  // reg.exe writes "\0" in REG_MULTI_SZ data as the separator.
  reg_add(kHklm + L"CorvaneTestC", L"DisplayName", L"REG_MULTI_SZ", L"CorvaneTest Multi\\0second line");
  reg_add(kHklm + L"CorvaneTestC", L"UninstallString", L"REG_DWORD", L"7");
  reg_add(kHkcu + L"CorvaneTestE", L"DisplayName", L"REG_SZ", L"CorvaneTest Bare");

  const auto entries = test_entries();
  // E comes first although it was added last, because HKCU is searched before HKLM.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].display_name, "CorvaneTest Bare");
  EXPECT_FALSE(entries[0].uninstall_string);
  EXPECT_FALSE(entries[0].quiet_uninstall_string);
  EXPECT_EQ(entries[1].display_name, "CorvaneTest Multi\nsecond line");
  EXPECT_FALSE(entries[1].uninstall_string);  // a number is no command
}

TEST_F(UninstallRegistry, VisitorCanStopTheSearch) {
  reg_add(kHkcu + L"CorvaneTestA", L"DisplayName", L"REG_SZ", L"CorvaneTest One");
  reg_add(kHklm + L"CorvaneTestB", L"DisplayName", L"REG_SZ", L"CorvaneTest Two");
  int seen = 0;
  platform::visit_uninstall_entries([&](const platform::UninstallEntry& entry) {
    if (entry.display_name && entry.display_name->rfind("CorvaneTest", 0) == 0) ++seen;
    // Turns false at the first match. If that ended just the HKCU part of the search, the entry
    // under HKLM would still raise seen to 2.
    return seen == 0;
  });
  EXPECT_EQ(seen, 1);
}
