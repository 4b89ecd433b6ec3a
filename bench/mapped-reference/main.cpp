// The fastest a program can take in files from the page cache without copying them:
// each file is mapped whole and one byte of every cache line is loaded, on THREADS
// threads taking the files in turn. No checksum, no limit on memory: the reference
// the verifier's mapped reading is measured against.
//
//   bench_mapped_reference THREADS FILE...

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kCacheLine = 64;

// The sum of one byte per cache line, so that the loads cannot be left out.
bool TouchFile(const char* path, unsigned& sum) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (ok && size > 0) {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ok = map != MAP_FAILED;
    if (ok) {
      const auto* bytes = static_cast<const unsigned char*>(map);
      unsigned local = 0;
      for (std::size_t i = 0; i < size; i += kCacheLine) local += bytes[i];
      sum += local;
      ::munmap(map, size);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s THREADS FILE...\n", argv[0]);
    return 2;
  }
  const int threads = std::max(1, std::atoi(argv[1]));
  std::atomic<int> next{2};
  std::atomic<bool> failed{false};
  std::atomic<unsigned> total{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      unsigned sum = 0;
      for (int i = next++; i < argc; i = next++) {
        if (!TouchFile(argv[i], sum)) failed = true;
      }
      total += sum;
    });
  }
  for (auto& worker : workers) worker.join();
  if (failed) {
    std::fprintf(stderr, "could not map every file\n");
    return 1;
  }
  std::printf("%u\n", total.load());
  return 0;
}
