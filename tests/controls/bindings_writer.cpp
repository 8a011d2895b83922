// A small process that writes the bindings file, for the tests that need a second process:
// one killed in the middle of its writes, one running as another user, one whose file size is
// capped by the system.
//
//   bindings_writer loop <path>           write two sets of bindings in turn, forever;
//                                         prints "pass N" after each complete set
//   bindings_writer once <path>           write the default set once
//   bindings_writer capped <path> <bytes> the same with files capped at <bytes>
//   bindings_writer race <path> <n>       print "ready", wait for a line on stdin, then write
//                                         set n once (codes + 1000·n, names + "-n")
// "once" and "capped" print "ok", or the error's text and exit with status 1.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/bindings_file.h"

using namespace zemblox;

namespace {

void DefaultSet(KeyBindings& keys, KeyCaptions& captions) {
  for (int row = 0; row < 10; ++row) {
    captions[static_cast<size_t>(row)] = QString::fromLatin1(kBindingRows[static_cast<size_t>(row)].defaultName);
    BindingCode(keys, row) = static_cast<uint16_t>(kBindingRows[static_cast<size_t>(row)].defaultCode);
  }
}

int WriteOnce(const QString& path) {
  KeyBindings keys{};
  KeyCaptions captions;
  DefaultSet(keys, captions);
  try {
    WriteMini(path, keys, captions);
  } catch (const BindingsWriteError& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  std::printf("ok\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const QString path = QString::fromLocal8Bit(argv[2]);
  if (mode == "once") return WriteOnce(path);
  if (mode == "capped" && argc == 4) {
    // Past the cap write() fails with EFBIG instead of killing us, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t cap = std::stoul(argv[3]);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    return WriteOnce(path);
  }
  if (mode == "race" && argc == 4) {
    const int n = std::atoi(argv[3]);
    KeyBindings keys{};
    KeyCaptions captions;
    DefaultSet(keys, captions);
    for (int row = 0; row < 10; ++row) {
      BindingCode(keys, row) = static_cast<uint16_t>(BindingCode(keys, row) + 1000 * n);
      captions[static_cast<size_t>(row)] += QStringLiteral("-") + QString::number(n);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    WriteMini(path, keys, captions);
    return 0;
  }
  if (mode == "loop") {
    KeyBindings keys{};
    KeyCaptions captions;
    for (unsigned long pass = 1;; ++pass) {
      // Set A is the defaults, set B every code + 1000 and every name with "-b": a file read
      // back must hold, key by key, a value of one set or the other.
      DefaultSet(keys, captions);
      if (pass % 2 == 0) {
        for (int row = 0; row < 10; ++row) {
          BindingCode(keys, row) = static_cast<uint16_t>(BindingCode(keys, row) + 1000);
          captions[static_cast<size_t>(row)] += QStringLiteral("-b");
        }
      }
      WriteMini(path, keys, captions);
      std::printf("pass %lu\n", pass);
      std::fflush(stdout);
    }
  }
  return 2;
}
