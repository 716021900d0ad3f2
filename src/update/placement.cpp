/*
 * Puts the bytes of an update on disk and reports which file to start. create_update_folder makes
 * a new directory; place_installer then writes the installer into it, or unpacks an archive there
 * and searches the result. The folder should be new, because write_new_file refuses an existing
 * file and find_in_folder takes whichever matching file it meets first.
 */
#include "update/placement.h"

#include <random>
#include <system_error>

#include "platform/os_error.h"
#include "platform/output_file.h"
#include "update/zip_extract.h"

namespace corvane::update {
namespace fs = std::filesystem;
namespace {

// Six draws from 62 characters give about 57 billion names; create_update_folder deals with the
// rare clash by drawing again.
std::string random_suffix() {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string out;
  for (int i = 0; i < 6; ++i) out += kChars[pick(device)];
  return out;
}

// Creates the file exclusively: the folder is new, so an existing file means
// something else is at work in it.
Result<void> write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  auto file =
      TRY(platform::OutputFile::create(path, platform::FileAccess::OwnerOnly, platform::IfExists::Fail));
  TRY(file.write_all(bytes));
  // The result of close is passed on, so an error that shows up only then still counts as a failed
  // write.
  return file.close();
}

Result<PlacedInstaller> find_in_folder(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const auto extension = it->path().extension().string();
    if (extension == ".exe") return PlacedInstaller{InstallerKind::Nsis, it->path()};
    if (extension == ".msi") return PlacedInstaller{InstallerKind::Msi, it->path()};
  }
  // An error ends the loop just as the last entry does. Without this test an unreadable folder
  // would be reported as an archive with no installer.
  if (ec) return fail(platform::os_error_text(ec));
  return fail(std::string(kNotInArchive));
}

}  // namespace

Result<fs::path> create_update_folder(const fs::path& temp_root, std::string_view product,
                                      std::string_view version) {
  const std::string prefix = std::string(product) + '-' + std::string(version) + "-updater-";
  // Only a name that is already taken leads to another attempt; a real error, such as a missing
  // `temp_root`, returns at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = temp_root / (prefix + random_suffix());
    std::error_code ec;
    // create_directory reports false for a folder that already exists, which
    // makes this as exclusive as mkdtemp: a name is never shared.
    if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return folder;
    }
    if (ec) return fail(platform::os_error_text(ec));
  }
  return fail("could not create a new update folder in " + temp_root.string());
}

Result<PlacedInstaller> place_installer(std::span<const std::uint8_t> bytes, InstallerKind kind,
                                        const fs::path& folder, std::string_view product,
                                        std::string_view version) {
  const std::string stem = std::string(product) + '-' + std::string(version) + "-installer";
  switch (kind) {
    // The kind returned comes from the file found in the archive, so the caller gets Nsis or Msi
    // here.
    case InstallerKind::Zip: {
      TRY(extract_zip(bytes, folder));
      return find_in_folder(folder);
    }
    case InstallerKind::Nsis:
    case InstallerKind::Msi: {
      const fs::path path = folder / (stem + (kind == InstallerKind::Nsis ? ".exe" : ".msi"));
      TRY(write_new_file(path, bytes));
      return PlacedInstaller{kind, path};
    }
    case InstallerKind::Native: {
      const fs::path path = folder / (stem + ".run");
      TRY(write_new_file(path, bytes));
      std::error_code ec;
      // The file was created for its owner only; owner_all adds the execute right, which a program
      // or script needs to be started directly.
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
      if (ec) return fail(platform::os_error_text(ec));
      return PlacedInstaller{kind, path};
    }
  }
  return fail(std::string(kInvalidFormat));
}

}  // namespace corvane::update
