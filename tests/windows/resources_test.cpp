// The resources compiled into corvane.exe: version information, the icon
// group of six PNG images and the common-controls manifest.
#include <windows.h>
// windows.h must come first.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/wide.h"
#include "test_support.h"

using namespace corvane;

namespace {

// Goes two folders up from the test program: from out/tests/windows it gives out/corvane.exe.
std::filesystem::path launcher() {
  return test::program_folder().parent_path().parent_path() / "corvane.exe";
}

// The value found by VerQueryValueW lies inside info, so the text is copied out before returning.
// An absent name gives an empty string, which then fails the caller's comparison.
std::wstring version_string(const std::vector<char>& info, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904b0\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value));
}

#pragma pack(push, 2)
// Mirrors the entry layout in the file, 14 bytes each. Without the packing, the DWORD's alignment
// would pad the struct to 16 bytes, and entries[1] would be read 2 bytes too late.
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bits;
  DWORD size;
  WORD id;
};
#pragma pack(pop)

}  // namespace

TEST(Resources, VersionInformationNamesCorvane040) {
  const std::wstring path = launcher().wstring();
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  // Sized by the call before; it must outlive fixed, which points into it.
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  EXPECT_EQ(version_string(info, L"CompanyName"), L"corvane");
  EXPECT_EQ(version_string(info, L"FileDescription"), L"Corvane");
  EXPECT_EQ(version_string(info, L"ProductName"), L"Corvane");
  EXPECT_EQ(version_string(info, L"FileVersion"), L"0.4.0");
  EXPECT_EQ(version_string(info, L"ProductVersion"), L"0.4.0");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word is the major and the low word the minor number, so 0.4 is MAKELONG(4, 0), the
  // value 4.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(4, 0));
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(4, 0));
}

TEST(Resources, IconGroupHoldsSixPngImagesAndTheManifestCommonControls6) {
  // Mapped as data, so the launcher's resources can be read without running any of its code.
  HMODULE module =
      LoadLibraryExW(launcher().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(module);
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));
  ASSERT_TRUE(group);
  // Three WORDs precede the entries: dir[2] is the count, and dir + 3 skips these 6 bytes.
  const auto* dir = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
  ASSERT_EQ(dir[2], 6);  // idCount
  const auto* entries = reinterpret_cast<const GroupEntry*>(dir + 3);
  // Resource types: 14 icon group, 3 icon, 24 manifest.
  const int sizes[] = {32, 16, 24, 48, 64, 0};  // 0 stands for 256
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(entries[i].width, sizes[i]);
    EXPECT_EQ(entries[i].bits, 32);
    // A group entry holds no pixels, just the id of a separate icon resource, whose first 8 bytes
    // must be the PNG signature.
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entries[i].id), MAKEINTRESOURCEW(3));
    ASSERT_TRUE(image);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, image)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 8), "\x89PNG\r\n\x1a\n") << "image " << i;
  }

  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_TRUE(manifest);
  // A resource has no terminating zero, so its length comes from SizeofResource.
  const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                         SizeofResource(module, manifest));
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
  // UTF-8 as the process code page, so that main() receives UTF-8 arguments.
  EXPECT_NE(text.find(">UTF-8</activeCodePage>"), std::string::npos);
  // Sized per monitor, not stretched by the system.
  EXPECT_NE(text.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  // Comes last because the resource pointers above are valid only while the module is loaded.
  FreeLibrary(module);
}
