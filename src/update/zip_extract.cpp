/*
 * Unpacks a ZIP archive from memory with two libarchive handles: one reads the bytes, the other
 * writes to disk, and headers and data blocks pass from the first to the second. An entry's path
 * and type are checked before its header reaches the writer, so a refused entry creates nothing.
 * Entries before it are already on disk by then; a failure leaves them there, and clearing the
 * folder is up to the caller.
 */
#include "update/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>

#include "platform/os_error.h"

namespace corvane::update {
namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};

// libarchive gives a null message when the handle has no error text, and a std::string must not be
// built from null.
std::string archive_message(archive* a, std::string_view fallback) {
  const char* message = archive_error_string(a);
  return message ? std::string(message) : std::string(fallback);
}

// Checked on the path as the archive gives it, before the folder is put in
// front of it. Backslashes count as separators too, since they are on Windows.
Result<void> check_entry_path(std::string_view path) {
  const auto refuse = [&](std::string_view why) {
    return fail("the archive entry `" + std::string(path) + "` " + std::string(why));
  };
  if (path.empty()) return refuse("has no name");
  if (path[0] == '/' || path[0] == '\\') return refuse("has an absolute path");
  // `C:tool.exe` has no leading separator, yet on Windows it names a drive, and joining it to the
  // root could discard the root. The test also refuses names such as `a:b` on other systems.
  if (path.size() >= 2 && path[1] == ':') return refuse("has an absolute path");
  std::size_t start = 0;
  // Whole components are compared: `a\..\b` is refused at its second part, while `a..b` passes.
  // For `a/`, start ends up equal to the size, which gives one empty last part and then the break.
  while (start <= path.size()) {
    const auto end = path.find_first_of("/\\", start);
    const auto part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return refuse("would land outside the update folder");
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

}  // namespace

Result<void> extract_zip(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder) {
  std::error_code ec;
  // Links in the folder's own path are resolved first, because the writer's symbolic link guard
  // would otherwise object to them. This also fails when the folder does not exist.
  const std::filesystem::path root = std::filesystem::canonical(folder, ec);
  if (ec) return fail(platform::os_error_text(ec));

  std::unique_ptr<archive, ReadFree> reader(archive_read_new());
  std::unique_ptr<archive, WriteFree> writer(archive_write_disk_new());
  if (!reader || !writer) return fail("out of memory");
  archive_read_support_format_zip(reader.get());
  // The folder is put in front of every entry, so the written paths are
  // absolute by design; absolute entry paths are refused by check_entry_path
  // instead of ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS. The other two guards
  // stay on: no `..` and no writing through a symbolic link.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return fail(archive_message(reader.get(), "cannot read the archive"));
  }

  archive_entry* entry = nullptr;
  while (true) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      return fail(archive_message(reader.get(), "cannot read the archive"));
    }
    const char* name = archive_entry_pathname(entry);
    // A missing name becomes empty text, which check_entry_path refuses.
    const std::string path = name ? name : "";
    TRY(check_entry_path(path));
    const auto type = archive_entry_filetype(entry);
    // A hard link can carry the regular file type, so the type alone would not reveal it.
    if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
      return fail("the archive entry `" + path + "` is a link or special file");
    }
    archive_entry_set_pathname(entry, (root / path).string().c_str());
    // Owner-only permissions, whatever the archive says.
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0700 : 0600);

    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return fail(archive_message(writer.get(), "cannot unpack the archive"));
    }
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int read = ARCHIVE_OK;
      // Only ARCHIVE_EOF is a proper end of the data; a warning also leaves the loop and fails
      // below.
      while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
          return fail(archive_message(writer.get(), "cannot unpack the archive"));
        }
      }
      if (read != ARCHIVE_EOF) return fail(archive_message(reader.get(), "cannot read the archive"));
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return fail(archive_message(writer.get(), "cannot unpack the archive"));
    }
  }
  // Closing finishes deferred work such as folder permissions. The deleter would close too, but
  // would drop the status.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail(archive_message(writer.get(), "cannot unpack the archive"));
  }
  return {};
}

}  // namespace corvane::update
