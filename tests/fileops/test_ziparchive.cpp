/*
 * Checks the zip writer by reading its archives back with libzip. Entries must carry Unix
 * permission bits in the upper half of their external attributes, and modification times within
 * DOS precision. Data that would not shrink must be stored, not deflated. TestZipArchive must pass
 * a good archive and fail one with a single flipped bit. A run that is cancelled, misses a source
 * or names one outside the folder must leave no archive. Creating over an existing archive fails
 * and leaves that archive as it was.
 */
#include "fileops/ziparchive.h"

#include "common/temp_tree.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <random>

namespace {

TEST(ZipArchive, EntriesKeepPermissionBitsAndModificationTimes) {
  struct TCase {
    const char* name;
    mode_t mode;
    time_t modified;
  };
  const std::vector<TCase> cases = {{"script.sh", 0750, 978307200},  // 2001-01-01
                                    {"private.txt", 0600, 1262304000},
                                    {"shared.rar", 0644, 1700000000}};
  TTempTree tree;
  std::vector<std::string> names;
  for (const TCase& c : cases) {
    const std::string path = tree.Write(std::string("set/") + c.name, c.name);
    ::chmod(path.c_str(), c.mode);
    // utime sets the access and the modification time to the same value.
    const struct utimbuf times { c.modified, c.modified };
    ::utime(path.c_str(), &times);
    names.push_back(c.name);
  }
  const std::string archive = tree.Path() + "x.zip";
  // Names are relative to set and become the entry names.
  ASSERT_TRUE(CreateZipArchive(tree.Path() + "set", names, archive, nullptr).Ok);
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  ASSERT_NE(zip, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const zip_int64_t index = zip_name_locate(zip, c.name, 0);
    ASSERT_GE(index, 0);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, &system,
                                     &attributes);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    // The Unix mode sits in the high 16 bits; masking with 07777 keeps permission, setuid, setgid
    // and sticky bits and drops the file type.
    EXPECT_EQ((attributes >> 16) & 07777, c.mode);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat), 0);
    // The DOS time of a zip entry has a resolution of two seconds.
    EXPECT_LE(std::abs(static_cast<long>(stat.mtime - c.modified)), 2L);
  }
  zip_discard(zip);
}

std::string Noise(std::size_t size) {
  // A fixed seed gives the same bytes on every run; random bytes do not deflate smaller, so b.bin
  // must be stored.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(ZipArchive, StoresWhatWouldNotShrinkAndTestsEveryEntry) {
  TTempTree tree;
  tree.Write("set/a.txt", std::string(100000, 'a'));
  tree.Write("set/b.bin", Noise(100000));
  // c.rar would compress well yet is expected stored, so its .rar name rather than its data keeps
  // it stored.
  tree.Write("set/c.rar", std::string(100000, 'c'));
  tree.Write("set/sub/d.txt", "d");
  std::vector<std::string> started;
  const std::string archive = tree.Path() + "x.zip";
  // The callback receives each entry name as that entry starts, in the order given.
  ASSERT_TRUE(CreateZipArchive(tree.Path() + "set", {"a.txt", "b.bin", "c.rar", "sub/d.txt"},
                               archive, [&](const std::string& name) { started.push_back(name); })
                  .Ok);
  EXPECT_EQ(started, (std::vector<std::string>{"a.txt", "b.bin", "c.rar", "sub/d.txt"}));
  EXPECT_EQ(ZipEntryCount(archive), 4);

  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, nullptr);
  ASSERT_NE(zip, nullptr);
  const std::vector<std::pair<const char*, zip_uint16_t>> methods = {
      {"a.txt", ZIP_CM_DEFLATE}, {"b.bin", ZIP_CM_STORE}, {"c.rar", ZIP_CM_STORE}};
  for (const auto& [name, method] : methods) {
    zip_stat_t stat;
    ASSERT_EQ(zip_stat(zip, name, 0, &stat), 0) << name;
    EXPECT_EQ(stat.comp_method, method) << name;
  }
  zip_discard(zip);
  EXPECT_TRUE(TestZipArchive(archive, nullptr).Ok);

  // A flipped byte in stored data is caught by the CRC check.
  std::string bytes = tree.Read("x.zip");
  // Finds b.bin's stored bytes by their first 64 bytes and flips the low bit 1000 bytes further
  // in; a stored entry keeps its data as is, so it can be found this way.
  bytes[bytes.find(tree.Read("set/b.bin").substr(0, 64)) + 1000] ^= 1;
  tree.Write("x.zip", bytes);
  EXPECT_FALSE(TestZipArchive(archive, nullptr).Ok);
}

TEST(ZipArchive, AFailedOrCancelledRunLeavesNoArchiveAndNeverReplacesOne) {
  TTempTree tree;
  tree.Write("set/a.txt", "a");
  const std::string archive = tree.Path() + "x.zip";
  TCancelToken cancelled;
  // Cancelled before the call, so the run must stop at once.
  cancelled.Cancel();
  EXPECT_FALSE(CreateZipArchive(tree.Path() + "set", {"a.txt"}, archive, nullptr, &cancelled).Ok);
  EXPECT_FALSE(CreateZipArchive(tree.Path() + "set", {"a.txt", "none.txt"}, archive, nullptr).Ok);
  EXPECT_FALSE(CreateZipArchive(tree.Path() + "set", {"../outside"}, archive, nullptr).Ok);
  // Only set/ remains: none of the three failed runs left an archive or a temporary.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Path()), {}), 1);  // set/ only

  tree.Write("x.zip", "old");
  // Valid input still fails here, because x.zip already exists.
  EXPECT_FALSE(CreateZipArchive(tree.Path() + "set", {"a.txt"}, archive, nullptr).Ok);
  EXPECT_EQ(tree.Read("x.zip"), "old");
}

}  // namespace
