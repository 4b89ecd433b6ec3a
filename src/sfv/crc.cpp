#include "sfv/crc.h"

#include "sfv/mappingguard.h"
#include "sfv/pagepopulator.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferAlignment = 4096;

TFileDescriptor OpenForCRCAt(int folderFd, const char* name) {
  // O_NOATIME saves an inode write per file where the owner allows it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::openat(folderFd, name, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(folderFd, name, flags);
  return TFileDescriptor(fd);
}

// One read-only window of a file, mapped for as long as it lives.
class TReadMapping {
 public:
  TReadMapping() = default;
  TReadMapping(int fd, std::uint64_t offset, std::size_t length) : length_(length) {
    void* data = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (data != MAP_FAILED) data_ = static_cast<const unsigned char*>(data);
  }
  ~TReadMapping() { Unmap(); }
  TReadMapping(TReadMapping&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), length_(other.length_) {}
  TReadMapping& operator=(TReadMapping&& other) noexcept {
    if (this != &other) {
      Unmap();
      data_ = std::exchange(other.data_, nullptr);
      length_ = other.length_;
    }
    return *this;
  }

  bool Valid() const { return data_ != nullptr; }
  const unsigned char* Data() const { return data_; }
  std::size_t Length() const { return length_; }
  // Hands the mapping over to someone who unmaps it.
  void Release() { data_ = nullptr; }

 private:
  void Unmap() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), length_);
    data_ = nullptr;
  }

  const unsigned char* data_ = nullptr;
  std::size_t length_ = 0;
};

constexpr std::uint64_t kPageSize = 4096;

// A run of a file from a given offset on: data to read, or a hole that reads as
// zeros. Both ends are page multiples (or the file's end), as mappings need.
struct TFileExtent {
  std::uint64_t end;
  bool hole;
};

TFileExtent NextExtent(int fd, std::uint64_t offset, std::uint64_t size) {
  // Where the file system cannot tell, all of it is data.
  const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return {size, errno == ENXIO};
  const std::uint64_t dataStart =
      std::min(size, static_cast<std::uint64_t>(data) / kPageSize * kPageSize);
  if (dataStart > offset) return {dataStart, true};
  const off_t hole = ::lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
  if (hole < 0) return {size, false};
  const std::uint64_t holeStart =
      (static_cast<std::uint64_t>(hole) + kPageSize - 1) / kPageSize * kPageSize;
  return {std::min(size, std::max(holeStart, offset + kPageSize)), false};
}

// Asking the disk for pages that the page cache holds already still looks each one
// up, which from memory costs the hashing thread a few per cent; a window whose
// last page is there was read before, and so, in all likelihood, was the rest.
bool EndCached(const TReadMapping& mapping) {
  if (!mapping.Valid()) return false;
  unsigned char resident = 0;
  auto* last =
      const_cast<unsigned char*>(mapping.Data()) + (mapping.Length() - 1) / kPageSize * kPageSize;
  return ::mincore(last, kPageSize, &resident) == 0 && (resident & 1) != 0;
}

void FoldCRC(const unsigned char* data, std::size_t length, void* crc) {
  auto& running = *static_cast<std::uint32_t*>(crc);
  running = UpdateCRC32(running, data, length);
}

// One step of a mapped hash: a hole, or a mapped window whose pages the populator
// may be building meanwhile; the populator unmaps it, or has let go of it before
// the window does.
class TPlannedWindow {
 public:
  TPlannedWindow() = default;
  // A hole.
  TPlannedWindow(std::uint64_t begin, std::uint64_t end) : begin_(begin), end_(end) {}
  TPlannedWindow(std::uint64_t begin, TReadMapping mapping)
      : begin_(begin), end_(begin + mapping.Length()), mapping_(std::move(mapping)), hole_(false) {}
  ~TPlannedWindow() { Retire(populator_); }
  TPlannedWindow(TPlannedWindow&& other) noexcept
      : begin_(other.begin_),
        end_(other.end_),
        mapping_(std::move(other.mapping_)),
        hole_(other.hole_),
        populator_(std::exchange(other.populator_, nullptr)) {}
  TPlannedWindow& operator=(TPlannedWindow&& other) noexcept {
    if (this != &other) {
      Retire(populator_);
      begin_ = other.begin_;
      end_ = other.end_;
      mapping_ = std::move(other.mapping_);
      hole_ = other.hole_;
      populator_ = std::exchange(other.populator_, nullptr);
    }
    return *this;
  }

  std::uint64_t Begin() const { return begin_; }
  std::uint64_t End() const { return end_; }
  bool Hole() const { return hole_; }
  const TReadMapping& Mapping() const { return mapping_; }

  void Populate(TPagePopulator& populator) {
    if (hole_ || !mapping_.Valid()) return;
    populator.Populate(mapping_.Data(), mapping_.Length());
    populator_ = &populator;
  }
  // Done with: the populator (if any) unmaps the window, else it is unmapped here,
  // where the populator has let go of it.
  void Retire(TPagePopulator* populator) {
    if (mapping_.Valid() && populator && populator->Retire(mapping_.Data(), mapping_.Length())) {
      mapping_.Release();
    }
    populator_ = nullptr;
    mapping_ = TReadMapping();
  }

 private:
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
  TReadMapping mapping_;
  bool hole_ = true;
  TPagePopulator* populator_ = nullptr;  // set while it builds this window's pages
};

}  // namespace

TFileDescriptor OpenForCRC(const std::string& fileName) {
  return OpenForCRCAt(AT_FDCWD, fileName.c_str());
}

TFileDescriptor TFolderOpener::Open(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  // No folder part, or no name after it: the plain way gives the same answers.
  if (slash == std::string::npos || slash + 1 == fileName.size()) return OpenForCRC(fileName);
  const std::string_view folder(fileName.data(), slash + 1);
  if (folder != folder_) {
    folder_.assign(folder);
    folderFd_.Reset(::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!folderFd_.Valid()) return OpenForCRC(fileName);
  return OpenForCRCAt(folderFd_.Get(), fileName.c_str() + slash + 1);
}

std::uint32_t UpdateCRC32(std::uint32_t crc, const void* buffer, std::size_t length) {
  if (length == 0) return crc;
  // The library inverts on the way in and out; undo both so callers keep control.
  return ~crc32_gzip_refl(~crc, static_cast<const unsigned char*>(buffer), length);
}

std::string CRCToText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
  return text;
}

void TFileCRCReader::TFreeAligned::operator()(unsigned char* p) const {
  ::operator delete[](p, std::align_val_t(kBufferAlignment));
}

TFileCRCReader::TFileCRCReader(std::size_t blockSize)
    : blockSize_(blockSize == 0 ? kDefaultBlockSize : blockSize) {}

TFileCRCReader::~TFileCRCReader() = default;

TCRCStatus TFileCRCReader::Compute(const std::string& fileName, std::uint32_t& crc,
                                   const TCancelToken* abort, std::int64_t knownSize) {
  const TFileDescriptor file(OpenForCRC(fileName));
  if (file.Get() < 0) return TCRCStatus::Failed;
  // A file to be mapped needs the size it has now, not the one a search saw a
  // moment ago: a mapping trusts it.
  if (knownSize < 0 || static_cast<std::uint64_t>(knownSize) >= kMapThreshold) {
    // Regular files only: a folder, a FIFO or a device has no CRC to give.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return TCRCStatus::Failed;
    knownSize = static_cast<std::int64_t>(info.st_size);
  }
  return ComputeOpen(file.Get(), static_cast<std::uint64_t>(knownSize), crc, abort);
}

TCRCStatus TFileCRCReader::ComputeOpen(int fd, std::uint64_t size, std::uint32_t& crc,
                                       const TCancelToken* abort) {
  std::uint32_t running = 0xFFFFFFFFu;
  std::uint64_t offset = 0;
  if (size >= kMapThreshold) {
    struct stat info {};
    switch (HashMapped(fd, size, running, offset, abort)) {
      case TMapped::Failed:
        return TCRCStatus::Failed;
      case TMapped::Aborted:
        return TCRCStatus::Aborted;
      case TMapped::Unmappable:
        break;  // the rest is read
      case TMapped::Done:
        // A file that shrank under the last page's end gave zeros there, not a
        // fault; one that grew is read on to its new end, as a reading would.
        if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < size) {
          return TCRCStatus::Failed;
        }
        if (static_cast<std::uint64_t>(info.st_size) == size) {
          crc = running ^ 0xFFFFFFFFu;
          return TCRCStatus::OK;
        }
        size = static_cast<std::uint64_t>(info.st_size);
        break;
    }
  }
  const TCRCStatus status = HashRead(fd, size, running, offset, abort);
  if (status == TCRCStatus::OK) crc = running ^ 0xFFFFFFFFu;
  return status;
}

TFileCRCReader::TMapped TFileCRCReader::HashMapped(int fd, std::uint64_t size,
                                                   std::uint32_t& running, std::uint64_t& offset,
                                                   const TCancelToken* abort) {
  const bool severalWindows = size > kWindowSize;
  if (severalWindows) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Most files have no hole at all: one question then spares one per window.
  const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
  const std::uint64_t firstHole = hole < 0 || static_cast<std::uint64_t>(hole) >= size
                                      ? size
                                      : static_cast<std::uint64_t>(hole) / kPageSize * kPageSize;
  // A hole of a sparse file is known to read as zeros: folding those in costs no
  // disk read, no page cache and no mapping.
  const auto plan = [&](std::uint64_t begin) {
    const TFileExtent extent =
        begin < firstHole ? TFileExtent{firstHole, false} : NextExtent(fd, begin, size);
    if (extent.hole) return TPlannedWindow(begin, extent.end);
    const auto length = static_cast<std::size_t>(std::min(extent.end - begin, kWindowSize));
    return TPlannedWindow(begin, TReadMapping(fd, begin, length));
  };

  // Two windows are mapped: the one hashed, and the next one, which is asked of the
  // disk and has its pages built meanwhile, so that the hash never waits for either.
  TPlannedWindow current = plan(offset);
  while (offset < size) {
    TPlannedWindow next;
    if (current.End() < size) {
      next = plan(current.End());
      // Asked before the populator starts on it, which would make it look cached.
      if (!EndCached(next.Mapping())) {
        // Read from the disk, then: the window after it is asked for as well, so
        // that the disk has the next request queued when it finishes this one
        // instead of idling until the hash catches up.
        const std::uint64_t askedEnd = std::min(size, next.End() + kWindowSize);
        ::posix_fadvise(fd, static_cast<off_t>(next.Begin()),
                        static_cast<off_t>(askedEnd - next.Begin()), POSIX_FADV_WILLNEED);
      }
      if (severalWindows && buildPagesAhead_) {
        if (!populator_) populator_ = std::make_unique<TPagePopulator>();
        next.Populate(*populator_);
      }
    } else if (onLastWindow_) {
      onLastWindow_();
    }
    if (current.Hole()) {
      if (!HashZeros(current.End() - offset, running, abort)) return TMapped::Aborted;
    } else if (!current.Mapping().Valid()) {
      return TMapped::Unmappable;
    } else {
      const unsigned char* data = current.Mapping().Data();
      const std::size_t length = current.Mapping().Length();
      for (std::size_t done = 0; done < length;) {
        if (StopRequested(abort)) return TMapped::Aborted;
        const std::size_t part = std::min(blockSize_, length - done);
        if (!ReadMappedGuarded(data + done, part, &FoldCRC, &running)) return TMapped::Failed;
        done += part;
        Count(part);
      }
    }
    offset = current.End();
    current.Retire(populator_.get());
    current = std::move(next);
  }
  return TMapped::Done;
}

bool TFileCRCReader::HashZeros(std::uint64_t count, std::uint32_t& running,
                               const TCancelToken* abort) {
  static constexpr std::array<unsigned char, 64 * 1024> kZeros{};
  while (count > 0) {
    if (StopRequested(abort)) return false;
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, count));
    for (std::size_t done = 0; done < part; done += kZeros.size()) {
      running = UpdateCRC32(running, kZeros.data(), std::min(kZeros.size(), part - done));
    }
    count -= part;
    Count(part);
  }
  return true;
}

TCRCStatus TFileCRCReader::HashRead(int fd, std::uint64_t size, std::uint32_t& running,
                                    std::uint64_t offset, const TCancelToken* abort) {
  if (size - offset > blockSize_) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Small files get a small buffer, so one-off calls on them stay cheap; a reader
  // that once met a large file keeps the full block for its next ones.
  const std::uint64_t left = size - offset;
  const std::size_t wanted =
      left >= blockSize_
          ? blockSize_
          : std::min(blockSize_, (static_cast<std::size_t>(left) + kBufferAlignment) /
                                     kBufferAlignment * kBufferAlignment);
  if (capacity_ < wanted) {
    buffer_.reset(static_cast<unsigned char*>(
        ::operator new[](wanted, std::align_val_t(kBufferAlignment), std::nothrow)));
    capacity_ = buffer_ ? wanted : 0;
    if (!buffer_) return TCRCStatus::Failed;
  }

  for (;;) {
    if (StopRequested(abort)) return TCRCStatus::Aborted;
    const ssize_t n = ::pread(fd, buffer_.get(), capacity_, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return TCRCStatus::Failed;
    }
    if (n == 0) break;
    running = UpdateCRC32(running, buffer_.get(), static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    Count(static_cast<std::size_t>(n));
    // A short read of a regular file that reached the size it had at the open is
    // its end; skipping the confirming empty read saves a call per small file.
    if (static_cast<std::size_t>(n) < capacity_ && offset >= size) break;
  }
  return TCRCStatus::OK;
}

void TFileCRCReader::RequestStart(int fd) {
  ::posix_fadvise(fd, 0, static_cast<off_t>(kWindowSize), POSIX_FADV_WILLNEED);
}

bool GetFileCRC32(const std::string& fileName, std::uint32_t& crc) {
  try {
    TFileCRCReader reader;
    return reader.Compute(fileName, crc) == TCRCStatus::OK;
  } catch (...) {
    return false;
  }
}
