#pragma once

#include "support/canceltoken.h"
#include "support/filedescriptor.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace crc_detail {
constexpr std::array<std::uint32_t, 256> MakeCRC32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
}  // namespace crc_detail

// The IEEE 802.3 table (reflected polynomial 0xEDB88320): entry i is the CRC of byte i.
// The fast path does not use it; it documents the checksum and anchors the tests.
inline constexpr std::array<std::uint32_t, 256> kCRC32Table = crc_detail::MakeCRC32Table();

// Folds length bytes into a running CRC without any inversion of its own, so a
// whole-file CRC is UpdateCRC32(0xFFFFFFFF, ...) ^ 0xFFFFFFFF.
std::uint32_t UpdateCRC32(std::uint32_t crc, const void* buffer, std::size_t length);

// The CRC as SFV files list it: eight upper-case hexadecimal digits.
std::string CRCToText(std::uint32_t crc);

class TPagePopulator;

enum class TCRCStatus : std::uint8_t { OK, Failed, Aborted };

// Computes whole-file CRCs with flat memory however large the file. A large regular
// file is hashed where the page cache holds it, through a window mapped over a few
// megabytes at a time, so that no byte is copied; a small one, or one that cannot be
// mapped, is read into one reused, cache-sized buffer. Not thread-safe: one reader
// per thread.
class TFileCRCReader {
 public:
  // Half the L2 cache of today's processors: the block read is still there when it
  // is hashed, and from the page cache 1 MiB reads went 8% faster than 512 KiB ones.
  // Mapped files are hashed in blocks of the same size between two abort checks.
  static constexpr std::size_t kDefaultBlockSize = 1024 * 1024;
  // Files from this size on are mapped. Below it, the mapping's own system calls
  // cost what the copy saves: from the page cache, files of 256 KiB were hashed 5%
  // slower mapped than read, files of 512 KiB as fast, files of 1 MiB 15% faster.
  static constexpr std::uint64_t kMapThreshold = 1024 * 1024;
  // The mapped window: what one worker keeps resident of a file at any time, and
  // how far ahead of the hashing the disk is asked to read.
  static constexpr std::size_t kWindowSize = 8 * 1024 * 1024;

  explicit TFileCRCReader(std::size_t blockSize = kDefaultBlockSize);
  ~TFileCRCReader();
  TFileCRCReader(const TFileCRCReader&) = delete;
  TFileCRCReader& operator=(const TFileCRCReader&) = delete;

  // Optional: every block read is added to counter (for progress displays).
  void SetByteCounter(std::atomic<std::uint64_t>* counter) { bytes_ = counter; }
  // Optional: called during each mapped file once the disk has been asked for the
  // whole of it; a caller with more files to hash asks for the next one's start
  // there (RequestStart), so that a disk never idles between two files.
  void SetOnLastWindow(std::function<void()> onLastWindow) {
    onLastWindow_ = std::move(onLastWindow);
  }

  // Optional, on by default: a thread of the reader's own builds the page tables of
  // the next mapped window while this one is hashed. That pays only where a
  // processor is free for it: readers that take every processor between them went
  // 10% faster from the page cache faulting the pages in themselves.
  void SetBuildPagesAhead(bool ahead) { buildPagesAhead_ = ahead; }

  // Failed for anything that is not a readable regular file, and for a file that
  // shrank while it was hashed. Once abort is set the read stops before the
  // next block and the result is Aborted.
  // knownSize >= 0 says a directory search has just seen a regular file of that
  // size, which spares a status call per file (it matters for many small files).
  TCRCStatus Compute(const std::string& fileName, std::uint32_t& crc,
                     const TCancelToken* abort = nullptr, std::int64_t knownSize = -1);
  // The same for a regular file already open for reading (see OpenForCRC), whose
  // size a status call has just given. The descriptor stays open.
  TCRCStatus ComputeOpen(int fd, std::uint64_t size, std::uint32_t& crc,
                         const TCancelToken* abort = nullptr);

  // Asks the disk, without waiting, for the part of an open file that hashing it
  // reads first.
  static void RequestStart(int fd);

 private:
  enum class TMapped : std::uint8_t { Done, Unmappable, Failed, Aborted };

  TMapped HashMapped(int fd, std::uint64_t size, std::uint32_t& running, std::uint64_t& offset,
                     const TCancelToken* abort);
  // Folds count zero bytes in; false when aborted.
  bool HashZeros(std::uint64_t count, std::uint32_t& running, const TCancelToken* abort);
  TCRCStatus HashRead(int fd, std::uint64_t size, std::uint32_t& running, std::uint64_t offset,
                      const TCancelToken* abort);
  void Count(std::size_t bytes) const {
    if (bytes_) bytes_->fetch_add(bytes, std::memory_order_relaxed);
  }

  struct TFreeAligned {
    void operator()(unsigned char* p) const;
  };
  std::size_t blockSize_;
  std::size_t capacity_ = 0;
  std::unique_ptr<unsigned char, TFreeAligned> buffer_;
  std::atomic<std::uint64_t>* bytes_ = nullptr;
  std::function<void()> onLastWindow_;
  bool buildPagesAhead_ = true;
  std::unique_ptr<TPagePopulator> populator_;  // made for the first file of several windows
};

// Opens a file read-only for hashing; the result holds -1 when it cannot. Opening never blocks (a
// FIFO listed by mistake), and a file the user may read opens even when its mode forbids writing.
TFileDescriptor OpenForCRC(const std::string& fileName);

// Opens files for hashing as OpenForCRC does, through a handle on the folder of
// the last one: the files of a set mostly share a folder, and the kernel then
// resolves one name per file instead of the whole path. For one thread only.
class TFolderOpener {
 public:
  TFolderOpener() = default;
  TFolderOpener(const TFolderOpener&) = delete;
  TFolderOpener& operator=(const TFolderOpener&) = delete;

  TFileDescriptor Open(const std::string& fileName);

 private:
  std::string folder_;
  TFileDescriptor folderFd_;
};

// True and crc set when the file (opened read-only, never created) was read
// completely; false on any failure, never throws.
bool GetFileCRC32(const std::string& fileName, std::uint32_t& crc);
