// The fastest a program can take in files from the page cache without copying them:
// each file is mapped whole and one byte of every cache line is loaded, on THREADS
// threads taking the files in turn. No checksum, no limit on memory: the reference
// the verifier's mapped reading is measured against.
//
// With --crc, each mapping is hashed whole by the CRC-32 the verifier uses instead:
// what hashing costs on top of taking the data in, with no reading machinery and no
// limit on memory either.
//
//   bench_mapped_reference [--crc] THREADS FILE...

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <isa-l/crc.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kCacheLine = 64;

// The sum of one byte per cache line, or of the CRCs, so that the loads cannot be
// left out.
bool TouchFile(const char* path, bool crc, unsigned& sum) {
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
      if (crc) {
        local = crc32_gzip_refl(0, bytes, size);
      } else {
        for (std::size_t i = 0; i < size; i += kCacheLine) local += bytes[i];
      }
      sum += local;
      ::munmap(map, size);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool crc = argc > 1 && std::string(argv[1]) == "--crc";
  const int first = crc ? 2 : 1;  // THREADS
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: %s [--crc] THREADS FILE...\n", argv[0]);
    return 2;
  }
  const int threads = std::max(1, std::atoi(argv[first]));
  std::atomic<int> next{first + 1};
  std::atomic<bool> failed{false};
  std::atomic<unsigned> total{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      unsigned sum = 0;
      for (int i = next++; i < argc; i = next++) {
        if (!TouchFile(argv[i], crc, sum)) failed = true;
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
