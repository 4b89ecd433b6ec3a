#include "sfv/crc.h"

#include "sfv/mappingguard.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint32_t BytewiseCRC(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char b : bytes) crc = kCRC32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::string s(n, '\0');
  // Eight bytes a draw: the mapped cases need files of many megabytes.
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t word = gen();
    std::memcpy(s.data() + i, &word, std::min<std::size_t>(8, n - i));
  }
  return s;
}

// The CRC register over zero bytes is a linear map; squaring its matrix lets the
// CRC of gigabytes of zeros be known without reading them.
using TMatrix = std::array<std::uint32_t, 32>;

std::uint32_t Apply(const TMatrix& m, std::uint32_t v) {
  std::uint32_t out = 0;
  for (int i = 0; v; ++i, v >>= 1)
    if (v & 1) out ^= m[i];
  return out;
}

TMatrix Square(const TMatrix& m) {
  TMatrix out{};
  for (int i = 0; i < 32; ++i) out[i] = Apply(m, m[i]);
  return out;
}

std::uint32_t CRCOfZeros(std::uint64_t count) {
  TMatrix bit{};  // one zero bit
  bit[0] = 0xEDB88320u;
  for (int i = 1; i < 32; ++i) bit[i] = 1u << (i - 1);
  TMatrix step = Square(Square(Square(bit)));  // one zero byte
  std::uint32_t reg = 0xFFFFFFFFu;
  for (; count; count >>= 1, step = Square(step))
    if (count & 1) reg = Apply(step, reg);
  return reg ^ 0xFFFFFFFFu;
}

std::string MakeSparse(const TTempTree& tree, const std::string& name, off_t size) {
  const std::string path = tree.Write(name, "");
  const int fd = ::open(path.c_str(), O_WRONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  return path;
}

}  // namespace

TEST(CRC32, TableStartsWithTheStandardEntries) {
  EXPECT_EQ(kCRC32Table[0], 0x00000000u);
  EXPECT_EQ(kCRC32Table[1], 0x77073096u);
  EXPECT_EQ(kCRC32Table[2], 0xEE0E612Cu);
  EXPECT_EQ(kCRC32Table[3], 0x990951BAu);
  EXPECT_EQ(kCRC32Table[255], 0x2D02EF8Du);
}

TEST(CRC32, UpdateMatchesTheBytewiseDefinitionAndChains) {
  EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(UpdateCRC32(0x12345678u, "", 0), 0x12345678u);
  // Lengths around the vector widths of the fast path, and odd start offsets.
  const std::string data = RandomBytes(5000, 7);
  for (std::size_t offset : {0u, 1u, 3u}) {
    for (std::size_t len : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 1000u, 4093u}) {
      const std::string part = data.substr(offset, len);
      ASSERT_EQ(UpdateCRC32(0xFFFFFFFFu, part.data(), part.size()) ^ 0xFFFFFFFFu, BytewiseCRC(part))
          << "offset " << offset << " length " << len;
    }
  }
  // No inversion of its own: feeding in two pieces equals feeding once.
  const std::uint32_t split = UpdateCRC32(UpdateCRC32(0xFFFFFFFFu, data.data(), 1234),
                                          data.data() + 1234, data.size() - 1234);
  EXPECT_EQ(split, UpdateCRC32(0xFFFFFFFFu, data.data(), data.size()));
  EXPECT_EQ(UpdateCRC32(0, "\0", 1), kCRC32Table[0]);
}

TEST(CRC32, TextIsEightUpperCaseDigits) {
  EXPECT_EQ(CRCToText(0xCBF43926u), "CBF43926");
  EXPECT_EQ(CRCToText(0x1234u), "00001234");
}

TEST(FileCRC32, ContentDecidesTheCRC) {
  TTempTree tree;
  std::uint32_t crc = 1;
  EXPECT_TRUE(GetFileCRC32(tree.Write("empty.bin", ""), crc));
  EXPECT_EQ(crc, 0u);
  EXPECT_TRUE(GetFileCRC32(tree.Write("digits.txt", "123456789"), crc));
  EXPECT_EQ(crc, 0xCBF43926u);
  // Same bytes under another name, in a sub folder, with other dates.
  const std::string other = tree.Write("sub/other name.dat", "123456789");
  ASSERT_EQ(::chmod(other.c_str(), 0444), 0);
  EXPECT_TRUE(GetFileCRC32(other, crc));
  EXPECT_EQ(crc, 0xCBF43926u);
}

TEST(FileCRC32, BlockBoundariesDoNotChangeTheResult) {
  TTempTree tree;
  const std::string data = RandomBytes(3 * 4096 + 17, 11);
  const std::string path = tree.Write("data.bin", data);
  const std::string exact = tree.Write("exact.bin", data.substr(0, 8192));
  for (std::size_t block : {4096u, 8192u, 65536u}) {
    TFileCRCReader reader(block);
    std::uint32_t crc = 0;
    ASSERT_EQ(reader.Compute(path, crc), TCRCStatus::OK);
    EXPECT_EQ(crc, BytewiseCRC(data)) << block;
    ASSERT_EQ(reader.Compute(exact, crc), TCRCStatus::OK);
    EXPECT_EQ(crc, BytewiseCRC(data.substr(0, 8192))) << block;
  }
}

TEST(FileCRC32, OnlyReadableRegularFilesSucceed) {
  TTempTree tree;
  std::uint32_t crc = 0;
  EXPECT_FALSE(GetFileCRC32(tree.File("missing.bin"), crc));
  EXPECT_FALSE(GetFileCRC32(tree.MakeDir("folder"), crc));
  EXPECT_FALSE(GetFileCRC32(tree.Path() + "folder", crc));
  // A FIFO must neither block the open nor pass as an empty file.
  const std::string fifo = tree.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(GetFileCRC32(fifo, crc));
  EXPECT_FALSE(GetFileCRC32("/dev/zero", crc));
  // A file nobody may open for writing (the running program) is still read.
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  EXPECT_TRUE(GetFileCRC32(std::string(self, static_cast<std::size_t>(n)), crc));
  // Without root, a file without read permission fails.
  if (::geteuid() != 0) {
    const std::string locked = tree.Write("locked.bin", "x");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_FALSE(GetFileCRC32(locked, crc));
  }
}

TEST(FileCRC32, FilesBeyondFourGiBAreReadWhole) {
  TTempTree tree;
  const off_t size = (4LL << 30) + 4096 + 5;
  const std::string path = MakeSparse(tree, "huge.bin", size);
  std::atomic<std::uint64_t> bytes{0};
  TFileCRCReader reader;
  reader.SetByteCounter(&bytes);
  std::uint32_t crc = 0;
  ASSERT_EQ(reader.Compute(path, crc), TCRCStatus::OK);
  EXPECT_EQ(bytes.load(), static_cast<std::uint64_t>(size));
  EXPECT_EQ(crc, CRCOfZeros(static_cast<std::uint64_t>(size)));
  // The matrix reference agrees with the fast path on a small count.
  const std::string zeros(100000, '\0');
  EXPECT_EQ(CRCOfZeros(zeros.size()),
            UpdateCRC32(0xFFFFFFFFu, zeros.data(), zeros.size()) ^ 0xFFFFFFFFu);
}

TEST(FileCRC32, AbortStopsInsideAFile) {
  TTempTree tree;
  const std::string path = MakeSparse(tree, "big.bin", 1LL << 30);
  TCancelToken abort;
  abort.Cancel();
  TFileCRCReader reader;
  std::uint32_t crc = 0;
  EXPECT_EQ(reader.Compute(path, crc, &abort), TCRCStatus::Aborted);

  // Set while the read runs: the reader stops without reading the rest.
  abort.Clear();
  std::atomic<std::uint64_t> bytes{0};
  reader.SetByteCounter(&bytes);
  std::thread stopper([&] {
    while (bytes.load() == 0) std::this_thread::yield();
    abort.Cancel();
  });
  EXPECT_EQ(reader.Compute(MakeSparse(tree, "bigger.bin", 64LL << 30), crc, &abort),
            TCRCStatus::Aborted);
  stopper.join();
  EXPECT_LT(bytes.load(), 64ULL << 30);
}

// The file's CRC, and the bytes counted on the way, are those of content.
void ExpectHashedAs(const std::string& path, const std::string& content, std::size_t block,
                    bool buildPagesAhead = true) {
  std::atomic<std::uint64_t> bytes{0};
  TFileCRCReader reader(block);
  reader.SetByteCounter(&bytes);
  reader.SetBuildPagesAhead(buildPagesAhead);
  std::uint32_t crc = 0;
  ASSERT_EQ(reader.Compute(path, crc), TCRCStatus::OK);
  EXPECT_EQ(crc, UpdateCRC32(0xFFFFFFFFu, content.data(), content.size()) ^ 0xFFFFFFFFu);
  EXPECT_EQ(bytes.load(), content.size());
}

struct TMappedSizeCase {
  std::uint64_t size;
  std::size_t block;
  bool evicted = false;  // out of the page cache: the windows come from the disk
};

class MappedFileCRC : public ::testing::TestWithParam<TMappedSizeCase> {};

// Sizes on both sides of the mapping threshold and of window ends, with blocks that
// do and do not divide a window; files read from the disk have the windows after
// the next one asked for, up to the file's end and not past it.
INSTANTIATE_TEST_SUITE_P(
    SizesAroundWindows, MappedFileCRC,
    ::testing::Values(TMappedSizeCase{TFileCRCReader::kMapThreshold - 1, 65536},
                      TMappedSizeCase{TFileCRCReader::kMapThreshold, 65536},
                      TMappedSizeCase{TFileCRCReader::kWindowSize, 3 * 65536},
                      TMappedSizeCase{TFileCRCReader::kWindowSize + 1, 65536},
                      TMappedSizeCase{2 * TFileCRCReader::kWindowSize + 4097,
                                      TFileCRCReader::kDefaultBlockSize},
                      TMappedSizeCase{TFileCRCReader::kWindowSize + 1, 65536, true},
                      TMappedSizeCase{3 * TFileCRCReader::kWindowSize + 4097,
                                      TFileCRCReader::kDefaultBlockSize, true}));

// Drops a file's pages from the page cache, where its file system allows.
void Evict(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

TEST_P(MappedFileCRC, EveryByteCountsOnce) {
  TTempTree tree;
  const std::string data = RandomBytes(GetParam().size, 5);
  const std::string path = tree.Write("data.bin", data);
  for (const bool buildPagesAhead : {true, false}) {
    SCOPED_TRACE(buildPagesAhead);
    if (GetParam().evicted) Evict(path);
    ExpectHashedAs(path, data, GetParam().block, buildPagesAhead);
  }
}

// How many mappings of the process show the file.
int MappingsOf(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  int count = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= path.size() &&
        line.compare(line.size() - path.size(), path.size(), path) == 0) {
      ++count;
    }
  }
  return count;
}

// However long the file, a reader keeps a few windows mapped, and none once it is
// gone, whether the hash ran to its end or was stopped.
TEST(MappedWindows, AFewAreMappedAndNoneAfterTheReader) {
  TTempTree tree;
  const std::string path =
      tree.Write("long.bin", RandomBytes(6 * TFileCRCReader::kWindowSize + 12345, 4));
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "to the end");
    TCancelToken abort;
    int mappedAtTheEnd = -1;
    {
      TFileCRCReader reader;
      reader.SetOnLastWindow([&] {
        mappedAtTheEnd = MappingsOf(path);
        if (stop) abort.Cancel();
      });
      std::uint32_t crc = 0;
      EXPECT_EQ(reader.Compute(path, crc, &abort), stop ? TCRCStatus::Aborted : TCRCStatus::OK);
    }
    // The window hashed, the last one, and those done with but not yet unmapped.
    EXPECT_GE(mappedAtTheEnd, 1);
    EXPECT_LE(mappedAtTheEnd, 4);
    EXPECT_EQ(MappingsOf(path), 0);
  }
}

// A sparse file: data written at some offsets, holes between them and up to its size.
struct TSparseCase {
  const char* what;
  std::vector<std::pair<std::uint64_t, std::size_t>> pieces;  // offset, length
  std::uint64_t size;
};

class SparseFileCRC : public ::testing::TestWithParam<TSparseCase> {};

constexpr std::uint64_t kMiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Layouts, SparseFileCRC,
    ::testing::Values(TSparseCase{"hole_between", {{0, kMiB}, {20 * kMiB + 100, kMiB + 5}}, 0},
                      TSparseCase{"hole_first", {{9 * kMiB + 4095, 100}}, 0},
                      TSparseCase{"hole_last", {{0, 3 * kMiB + 1}}, 17 * kMiB + 3}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_P(SparseFileCRC, HolesReadAsZeros) {
  TTempTree tree;
  const std::string path = tree.Write("sparse.bin", "");
  std::string expected;
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  unsigned seed = 1;
  for (const auto& [offset, length] : GetParam().pieces) {
    const std::string piece = RandomBytes(length, ++seed);
    ASSERT_EQ(::pwrite(fd, piece.data(), length, static_cast<off_t>(offset)),
              static_cast<ssize_t>(length));
    expected.resize(std::max<std::size_t>(expected.size(), offset + length), '\0');
    expected.replace(offset, length, piece);
  }
  if (GetParam().size > expected.size()) {
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(GetParam().size)), 0);
    expected.resize(GetParam().size, '\0');
  }
  ::close(fd);
  ExpectHashedAs(path, expected, 65536);
}

// A file that another program changes while its last window is hashed: the hook
// runs just before that window's first byte is read.
struct TChangedFileCase {
  const char* what;
  std::int64_t newSize;  // relative to the size at the start when <= 0
  TCRCStatus status;
};

class FileChangedWhileHashed : public ::testing::TestWithParam<TChangedFileCase> {};

void ExpectChangedFileHandled(const TChangedFileCase& change, bool buildPagesAhead);

INSTANTIATE_TEST_SUITE_P(
    TruncatedOrGrown, FileChangedWhileHashed,
    ::testing::Values(
        // Whole pages gone under the mapping: a bus error, caught.
        TChangedFileCase{"emptied", 0, TCRCStatus::Failed},
        TChangedFileCase{"cut inside the last window",
                         static_cast<std::int64_t>(TFileCRCReader::kWindowSize) + 3 * 4096,
                         TCRCStatus::Failed},
        // Only the end of the last page: zeros instead of a fault, seen by the size.
        TChangedFileCase{"cut inside its last page", -5, TCRCStatus::Failed},
        // Grown: the new end is read too, as a reading would.
        TChangedFileCase{"grown", 1 << 20, TCRCStatus::OK}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// Whether or not another thread builds the pages ahead: the hashing thread then
// meets the lost pages itself.
TEST_P(FileChangedWhileHashed, FailsOrReadsTheNewEndAndTheProgramGoesOn) {
  for (const bool buildPagesAhead : {true, false}) {
    SCOPED_TRACE(buildPagesAhead);
    ExpectChangedFileHandled(GetParam(), buildPagesAhead);
  }
}

void ExpectChangedFileHandled(const TChangedFileCase& change, bool buildPagesAhead) {
  TTempTree tree;
  const std::size_t size = TFileCRCReader::kWindowSize + 5 * 65536 + 100;
  std::string data = RandomBytes(size, 9);
  const std::string path = tree.Write("changing.bin", data);
  const std::int64_t param = change.newSize;
  const off_t newSize = param > 0 && param < static_cast<std::int64_t>(size)
                            ? param
                            : static_cast<off_t>(static_cast<std::int64_t>(size) + param);
  TFileCRCReader reader(65536);
  reader.SetBuildPagesAhead(buildPagesAhead);
  int calls = 0;
  reader.SetOnLastWindow([&] {
    ++calls;
    if (param == 1 << 20) {
      data += RandomBytes(static_cast<std::size_t>(param), 3);
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
      ::close(fd);
    } else {
      ASSERT_EQ(::truncate(path.c_str(), param == 0 ? 0 : newSize), 0);
    }
  });
  std::uint32_t crc = 0;
  EXPECT_EQ(reader.Compute(path, crc), change.status);
  EXPECT_EQ(calls, 1);
  if (change.status == TCRCStatus::OK) {
    EXPECT_EQ(crc, UpdateCRC32(0xFFFFFFFFu, data.data(), data.size()) ^ 0xFFFFFFFFu);
  }
  // The same reader goes on with other files.
  reader.SetOnLastWindow(nullptr);
  EXPECT_EQ(reader.Compute(tree.Write("next.bin", data), crc), TCRCStatus::OK);
  EXPECT_EQ(crc, UpdateCRC32(0xFFFFFFFFu, data.data(), data.size()) ^ 0xFFFFFFFFu);
}

TEST(MappingGuard, ABusErrorOutsideAGuardedReadStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TTempTree tree;
  const std::string path = tree.Write("lost.bin", std::string(3 * 4096, 'x'));
  EXPECT_DEATH(
      {
        // The handler is in place once anything was read guarded.
        const unsigned char some[4] = {};
        ReadMappedGuarded(
            some, sizeof some, [](const unsigned char*, std::size_t, void*) {}, nullptr);
        const int fd = ::open(path.c_str(), O_RDWR);
        void* map = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0);
        if (::ftruncate(fd, 0) != 0) std::abort();
        volatile char byte = static_cast<const char*>(map)[4096];
        (void)byte;
      },
      "");
}

TEST(FolderOpener, OpensWhatAPlainOpenWouldAcrossFolders) {
  TTempTree tree;
  tree.Write("a/one.bin", "1");
  tree.Write("b/two.bin", "22");
  tree.Write("a/three.bin", "333");
  TFolderOpener opener;
  const auto sizeOf = [&opener](const std::string& path) -> long {
    const TFileDescriptor file = opener.Open(path);
    if (!file.Valid()) return -1;
    struct stat info {};
    ::fstat(file.Get(), &info);
    return static_cast<long>(info.st_size);
  };
  // Back and forth between folders: each file is the one its name says.
  EXPECT_EQ(sizeOf(tree.File("a/one.bin")), 1);
  EXPECT_EQ(sizeOf(tree.File("b/two.bin")), 2);
  EXPECT_EQ(sizeOf(tree.File("a/three.bin")), 3);
  EXPECT_EQ(sizeOf(tree.File("a/missing.bin")), -1);
  EXPECT_EQ(sizeOf(tree.File("gone/one.bin")), -1);
  EXPECT_EQ(sizeOf(tree.File("gone/one.bin")), -1);
  // A folder listed as a file, and a bare name in the current folder.
  EXPECT_TRUE(opener.Open(tree.File("a/")).Valid());
  EXPECT_EQ(sizeOf("no-such-file-here.bin"), -1);
}
