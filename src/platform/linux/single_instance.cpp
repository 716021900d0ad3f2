// Linux form of the single-instance hand-over. The Windows named mutex becomes
// a lock file held with flock(), the hidden message window a Unix-domain
// socket, and WM_COPYDATA one framed message on it:
//
//   <runtime dir>/<identifier>-sim   lock file, held for the owner's lifetime
//   <runtime dir>/<identifier>-siw   the owner's socket (the "window title")
//   "<identifier>-sic\n"             the owner's greeting (the "window class")
//   frame: tag 1542 and byte length (both 32-bit little-endian), then the text
//
// The runtime dir is $XDG_RUNTIME_DIR, or a private 0700 folder under /tmp
// named for the user. Both sides check that the peer runs as the same user.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <optional>
#include <utility>

#include "platform/handover.h"
#include "platform/linux/unique_fd.h"

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxHandover = 1 << 20;
constexpr int kClientTimeoutSeconds = 5;
// Later launches being read at one time; more wait in the listen queue.
constexpr std::size_t kMaxConnections = 16;
// How long accepting pauses when the process is out of descriptors.
constexpr guint kAcceptPauseMs = 1000;
// A connection that has not sent a whole hand-over by then is closed, so idle
// local clients cannot hold the receiver's descriptors.
constexpr guint kReceiveTimeoutSeconds = 5;

bool private_dir_ok(const fs::path& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<fs::path> runtime_dir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    if (private_dir_ok(xdg)) return fs::path(xdg);
  }
  // No usable runtime dir: a folder of our own under /tmp. Someone else may
  // have created it first, so it is only used when it is ours and private.
  fs::path dir = "/tmp/corvane-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!private_dir_ok(dir)) return std::nullopt;
  return dir;
}

bool peer_is_same_user(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

std::optional<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return addr;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (unsigned i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class Receiver;

struct Connection {
  Receiver* owner;
  UniqueFd fd;
  guint source = 0;
  guint timer = 0;
  std::string buffer;
};

class Receiver final : public SingleInstance {
 public:
  Receiver(UniqueFd lock_fd, std::string greeting, SecondLaunch callback)
      : lock_fd_(std::move(lock_fd)), greeting_(std::move(greeting)), callback_(std::move(callback)) {}

  ~Receiver() override {
    for (auto& c : connections_) {
      g_source_remove(c.source);
      g_source_remove(c.timer);
    }
    if (listen_source_ != 0) g_source_remove(listen_source_);
    if (pause_timer_ != 0) g_source_remove(pause_timer_);
    if (listen_fd_) {
      listen_fd_.reset();
      unlink(socket_path_.c_str());
    }
    // The connections close with their list, and the lock file after them
    // (closing it releases the lock, so the next launch is first).
  }

  void listen_on(const fs::path& path) {
    const auto addr = socket_address(path);
    if (!addr) return;
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return;
    // Holding the lock means any socket file left here is stale.
    unlink(path.c_str());
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
        listen(fd.get(), 8) != 0)
      return;
    chmod(path.c_str(), 0600);
    listen_fd_ = std::move(fd);
    socket_path_ = path;
    resume_accepting();
  }

 private:
  // Accepting stops while the connections are at their cap, or for a moment
  // when accept4() fails for want of descriptors: the listening socket stays
  // readable then, and watching it would only spin.
  void resume_accepting() {
    if (listen_source_ == 0 && listen_fd_) {
      listen_source_ = g_unix_fd_add(listen_fd_.get(), G_IO_IN, &Receiver::on_accept, this);
    }
  }
  gboolean pause_accepting() {
    listen_source_ = 0;  // removed by the G_SOURCE_REMOVE returned here
    return G_SOURCE_REMOVE;
  }
  static gboolean on_accept_pause_over(gpointer data) {
    auto* self = static_cast<Receiver*>(data);
    self->pause_timer_ = 0;
    if (self->connections_.size() < kMaxConnections) self->resume_accepting();
    return G_SOURCE_REMOVE;
  }

  static gboolean on_accept(gint fd, GIOCondition, gpointer data) {
    auto* self = static_cast<Receiver*>(data);
    UniqueFd client(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) {
      if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return G_SOURCE_CONTINUE;
      if (self->pause_timer_ == 0) {
        self->pause_timer_ = g_timeout_add(kAcceptPauseMs, &Receiver::on_accept_pause_over, self);
      }
      return self->pause_accepting();
    }
    if (!peer_is_same_user(client.get()) || !write_all(client.get(), self->greeting_))
      return G_SOURCE_CONTINUE;
    auto& c = self->connections_.emplace_back(Connection{self, std::move(client), 0, 0, {}});
    c.source = g_unix_fd_add(c.fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                             &Receiver::on_readable, &c);
    c.timer = g_timeout_add_seconds(kReceiveTimeoutSeconds, &Receiver::on_timeout, &c);
    if (self->connections_.size() >= kMaxConnections) return self->pause_accepting();
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_timeout(gpointer data) {
    auto* c = static_cast<Connection*>(data);
    g_source_remove(c->source);
    c->timer = 0;
    return c->owner->drop(c);
  }

  static gboolean on_readable(gint fd, GIOCondition, gpointer data) {
    auto* c = static_cast<Connection*>(data);
    std::array<char, 4096> chunk{};
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (n <= 0) return c->owner->drop(c);
    c->buffer.append(chunk.data(), static_cast<std::size_t>(n));
    if (c->buffer.size() < 8) return G_SOURCE_CONTINUE;
    const std::uint32_t tag = get_u32(c->buffer, 0);
    const std::uint32_t length = get_u32(c->buffer, 4);
    // More than the cap is refused as soon as the header says so.
    if (length > kMaxHandover) return c->owner->drop(c);
    if (c->buffer.size() < 8 + static_cast<std::size_t>(length)) return G_SOURCE_CONTINUE;

    Receiver* owner = c->owner;
    std::string text = c->buffer.substr(8, length);
    write_all(fd, "\1");  // the launching process waits for this answer
    owner->drop(c);
    // Another tag is answered without action, like a WM_COPYDATA with
    // another dwData.
    if (tag == kHandoverTag && owner->callback_) {
      Handover h = decode_handover(text);
      owner->callback_(std::move(h.args), std::move(h.cwd));
    }
    return G_SOURCE_REMOVE;
  }

  // Closes a connection (its entry owns the descriptor); the source that
  // calls this is removed by returning G_SOURCE_REMOVE, the other one here.
  gboolean drop(Connection* c) {
    if (c->timer != 0) g_source_remove(c->timer);
    connections_.remove_if([c](const Connection& other) { return &other == c; });
    if (connections_.size() < kMaxConnections && pause_timer_ == 0) resume_accepting();
    return G_SOURCE_REMOVE;
  }

  UniqueFd lock_fd_;
  std::string greeting_;
  SecondLaunch callback_;
  UniqueFd listen_fd_;
  guint listen_source_ = 0;
  guint pause_timer_ = 0;
  fs::path socket_path_;
  std::list<Connection> connections_;
};

// The later launch's side: true when the running instance took the text.
bool hand_over(const fs::path& path, const std::string& greeting, const std::vector<std::string>& argv) {
  const auto addr = socket_address(path);
  if (!addr) return false;
  const UniqueFd owned(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!owned) return false;
  const int fd = owned.get();
  timeval timeout{kClientTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

  bool delivered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0 && peer_is_same_user(fd)) {
    std::string received(greeting.size(), '\0');
    std::size_t got = 0;
    while (got < received.size()) {
      const ssize_t n = read(fd, received.data() + got, received.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == received.size() && received == greeting) {
      const std::string text = encode_handover(current_dir_for_handover(), argv);
      std::string frame;
      put_u32(frame, kHandoverTag);
      put_u32(frame, static_cast<std::uint32_t>(text.size()));
      frame += text;
      char ack = 0;
      delivered = write_all(fd, frame) && read(fd, &ack, 1) == 1;
    }
  }
  return delivered;
}

}  // namespace

InstanceClaim claim_single_instance(const std::string& identifier, const std::vector<std::string>& argv,
                                    SecondLaunch on_second_launch) {
  const auto dir = runtime_dir();
  if (!dir) return {InstanceRole::Independent, nullptr};
  const fs::path lock_path = *dir / (identifier + "-sim");
  const fs::path socket_path = *dir / (identifier + "-siw");
  const std::string greeting = identifier + "-sic\n";

  UniqueFd lock_fd(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock_fd) return {InstanceRole::Independent, nullptr};
  if (flock(lock_fd.get(), LOCK_EX | LOCK_NB) == 0) {
    auto receiver = std::make_unique<Receiver>(std::move(lock_fd), greeting, std::move(on_second_launch));
    receiver->listen_on(socket_path);
    return {InstanceRole::First, std::move(receiver)};
  }
  lock_fd.reset();
  // Another instance holds the lock. If it has no receiver yet (still
  // starting, or hung), this launch runs as an independent instance.
  if (hand_over(socket_path, greeting, argv)) return {InstanceRole::HandedOver, nullptr};
  return {InstanceRole::Independent, nullptr};
}

}  // namespace corvane::platform
