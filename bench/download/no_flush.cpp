// Preloaded into bench_download (LD_PRELOAD) to measure the download without
// its way to the disk: every flush and write-behind request succeeds at once.
// The bytes still go to the page cache, as with `curl -o`. Never linked into
// the launcher.
#include <fcntl.h>
#include <unistd.h>

extern "C" {
int fsync(int /*fd*/) { return 0; }
int fdatasync(int /*fd*/) { return 0; }
int sync_file_range(int /*fd*/, off_t /*offset*/, off_t /*bytes*/, unsigned int /*flags*/) { return 0; }
}
