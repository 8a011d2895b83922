/*
 * Passes each call to the encoder and writes out the blocks it has finished; inputs stay in its
 * open Play block until a checksum closes it. After a failed write or sync, error_ is set and the
 * descriptor closed, so nothing more reaches the file.
 */
#include "replay/replay_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zemblox::replay {

ReplayWriter::ReplayWriter(int fd, const MatchHeader& header) : encoder_(header), fd_(fd) {
  if (fd_ < 0) error_ = "no replay file";
  WritePending();
}

ReplayWriter::~ReplayWriter() {
  // Without this, a round in progress would lose its events since the last checksum.
  if (encoder_.InRound()) {
    encoder_.FlushPlay();
    WritePending();
  }
  Close();
}

void ReplayWriter::BeginRound(const RoundStart& start) {
  encoder_.BeginRound(start);
  WritePending();
}

void ReplayWriter::Checksum(uint32_t tick, uint64_t value) {
  encoder_.Checksum(tick, value);
  WritePending();
}

void ReplayWriter::EndRound(const RoundEnd& end) {
  encoder_.EndRound(end);
  WritePending();
  Sync();
}

void ReplayWriter::EndMatch(MatchEndReason reason) {
  encoder_.EndMatch(reason);
  WritePending();
  Sync();
  Close();
}

void ReplayWriter::WritePending() {
  const auto bytes = encoder_.Pending();
  size_t done = 0;
  while (!failed() && fd_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so EIO names it.
    if (n <= 0) {
      error_ = std::string("cannot write the replay file: ") + std::strerror(n < 0 ? errno : EIO);
      Close();
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Bytes are dropped even after a failure, so the encoder's buffer does not keep growing.
  encoder_.TakePending();
}

void ReplayWriter::Sync() {
  if (failed() || fd_ < 0) return;
  if (::fdatasync(fd_) != 0) {
    error_ = std::string("cannot sync the replay file: ") + std::strerror(errno);
    Close();
  }
}

void ReplayWriter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace zemblox::replay
