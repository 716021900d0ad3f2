/*
 * Turns a list of paths, contents and link targets into the bytes of one ZIP archive. Paths and
 * link targets go to libarchive as given, so a test can name an entry "../x". Entries keep the
 * order of the list, and no file is touched on the way.
 */
#pragma once
// Small ZIP archives made in memory with libarchive, including the hostile
// entries a real archiver refuses to write.
#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

struct ZipEntry {
  std::string path;
  std::string content;
  std::string symlink_target = {};  // non-empty: a symbolic link entry
};

inline std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  // Fixed room of 1 MiB (1 << 20 bytes) for the finished archive; libarchive counts the bytes it
  // fills in used.
  std::vector<std::uint8_t> buffer(1 << 20);
  std::size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  if (archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error("cannot open the archive writer");
  }
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    if (e.symlink_target.empty()) {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    } else {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.symlink_target.c_str());
    }
    archive_entry_set_perm(entry, 0644);
    archive_write_header(writer, entry);
    if (!e.content.empty()) archive_write_data(writer, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing writes the central directory, so used is final only from here on and the resize has to
  // follow.
  archive_write_close(writer);
  archive_write_free(writer);
  buffer.resize(used);
  return buffer;
}

}  // namespace corvane::testing
