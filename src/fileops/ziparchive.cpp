/*
 * Packs a list of files from one folder into a zip archive with libzip, tests an archive by
 * reading every entry back, and tells whether a packed source is still the same file.
 * CreateZipArchive opens and checks each source beneath the root at once and picks deflate or
 * store from a sample. It then hands libzip a TFileSource callback, which reopens the file only
 * when zip_close writes the archive and records the file's identity into the caller's TPackedFile
 * at that moment. The archive is written under a locked temporary name, synced, and renamed
 * without replacing anything; each failure path unlinks the temporary.
 */
#include "fileops/ziparchive.h"

#include "fileops/anchoredentry.h"
#include "fileops/pathsafety.h"
#include "fileops/temporaries.h"
#include "support/filedescriptor.h"
#include "support/paths.h"
#include "support/strings.h"

#include <zip.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Bytes read from the start of each source (64 × 1024 = 65536) to judge, by entropy, whether
// deflating it pays.
constexpr std::size_t kSampleSize = 64 * 1024;
// Buffer for reading entries back in TestZipArchive: up to one mebibyte per zip_fread call.
constexpr std::size_t kReadBlock = 1024 * 1024;

// Turns a libzip error code, as zip_open reports it through its out parameter, into libzip's own
// message; the zip_error_t is finalised before returning.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Why a listed file cannot be opened, in the user's words.
std::string OpenFailure(const std::string& path, const std::string& root, int error) {
  // O_NOFOLLOW makes openat fail with ELOOP when the last part is a link; lstat then tells a link
  // inside the root's tree from one leading outside it. Any other error, or ELOOP on something
  // that is not a link, falls through to the system message.
  if (error == ELOOP) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return IsInsideFolderTree(path, root) ? "a link, which is not packed"
                                            : "a link to a file outside the set was refused";
  }
  return std::strerror(error);
}

// Opens a listed file beneath the set's folder; the last part is never followed
// as a link, so a link to a file elsewhere is not packed in its place.
TFileDescriptor OpenBeneath(const TEntryResolver& resolver, const std::string& path,
                            const std::string& root, std::string& error) {
  TAnchoredEntry entry;
  // Resolve fills entry with a descriptor of the containing folder plus the last name part; its
  // error is prefixed with the path so the user sees which listed file failed.
  if (!resolver.Resolve(path, entry, error)) {
    error = path + ": " + error;
    return TFileDescriptor();
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO or device, and O_NOCTTY keeps a terminal from
  // becoming the controlling one; CreateZipArchive rejects such non-regular files after its own
  // fstat.
  TFileDescriptor file(::openat(entry.Folder.Get(), entry.Name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) error = path + ": " + OpenFailure(path, root, errno);
  return file;
}

// Stores the identity StillAsPacked compares later: device, inode, size and the change time to the
// nanosecond.
void Record(TPackedFile& packed, const struct stat& st) {
  packed.Device = st.st_dev;
  packed.Inode = st.st_ino;
  packed.Size = st.st_size;
  packed.ChangedSeconds = st.st_ctim.tv_sec;
  packed.ChangedNanoseconds = st.st_ctim.tv_nsec;
}

// One packed file, read by libzip when it writes the archive.
struct TFileSource {
  const TEntryResolver* Resolver = nullptr;
  std::string Root;
  // Points into CreateZipArchive's packed vector, which is sized once before any source is made,
  // so the pointer stays valid until the outcome takes the vector.
  TPackedFile* Packed = nullptr;
  std::string Path;
  std::string Name;
  const TZipFileEvent* OnFile = nullptr;
  const TCancelToken* Cancel = nullptr;
  // Size and MTime come from the fstat done when the entry was added; ZIP_SOURCE_STAT reports
  // these, not the file as it is when libzip writes it.
  std::uint64_t Size = 0;
  time_t MTime = 0;
  TFileDescriptor File;
  // The last failure, handed back to libzip when it asks with ZIP_SOURCE_ERROR.
  zip_error_t Error{};
};

// Records the error for the later ZIP_SOURCE_ERROR query and returns -1, libzip's failure value
// for the commands here.
zip_int64_t Fail(TFileSource& source, int zipError, int systemError) {
  zip_error_set(&source.Error, zipError, systemError);
  return -1;
}

// The libzip source callback; state is the TFileSource released to libzip, which owns it until
// ZIP_SOURCE_FREE deletes it. The file is opened again here, so the data and the recorded identity
// both come from when libzip actually reads it.
zip_int64_t FileSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  TFileSource& source = *static_cast<TFileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      // The file event fires before the open, so the user sees the name even when that open then
      // fails.
      if (source.OnFile && *source.OnFile) (*source.OnFile)(source.Name);
      std::string error;
      source.File = OpenBeneath(*source.Resolver, source.Path, source.Root, error);
      if (!source.File.Valid()) return Fail(source, ZIP_ER_OPEN, errno ? errno : EACCES);
      // Taken before the first byte is read: any later write changes the change time.
      struct stat st {};
      if (::fstat(source.File.Get(), &st) != 0) return Fail(source, ZIP_ER_OPEN, errno);
      // Recorded on each open; if libzip opens the source more than once, the last open's values
      // stay.
      if (source.Packed) Record(*source.Packed, st);
      return 0;
    }
    case ZIP_SOURCE_READ: {
      // Checked before every read, so a stop ends a large file within one block; ZIP_ER_CANCELLED
      // makes zip_close fail.
      if (StopRequested(source.Cancel)) return Fail(source, ZIP_ER_CANCELLED, 0);
      ssize_t n;
      do {
        // A read interrupted by a signal is retried; a return of 0 tells libzip the data has
        // ended.
        n = ::read(source.File.Get(), data, length);
      } while (n < 0 && errno == EINTR);
      if (n < 0) return Fail(source, ZIP_ER_READ, errno);
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      // Releases the descriptor so a closed source holds no file open until libzip opens it again.
      source.File.Reset();
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      // length is the size of libzip's buffer; a smaller one is refused rather than written past.
      if (length < sizeof(zip_stat_t)) return Fail(source, ZIP_ER_INVAL, 0);
      zip_stat_init(stat);
      stat->size = source.Size;
      stat->mtime = source.MTime;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source.Error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source.Error);
      // The last command libzip sends for a source: the TFileSource allocated in CreateZipArchive
      // is freed here, and nothing may touch it afterwards.
      delete &source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Only these commands are advertised, so libzip treats the source as a plain stream without
      // seeking; any other command reaches the default branch.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return Fail(source, ZIP_ER_OPNOTSUPP, 0);
  }
}

// Polled by libzip during zip_close; a nonzero return makes it abandon the write.
int CancelCallback(zip_t*, void* state) {
  return StopRequested(static_cast<const TCancelToken*>(state)) ? 1 : 0;
}

// zip_discard closes without writing, so any early return drops the unwritten archive; after a
// successful zip_close the handle must be released instead.
struct TZipCloser {
  void operator()(zip_t* archive) const {
    if (archive) zip_discard(archive);
  }
};
using TZipHandle = std::unique_ptr<zip_t, TZipCloser>;

// Reserves a fresh marked name beside the archive for it to be written under; the
// lock on it, held in lock, tells other runs that it is still being written.
std::string ReserveTemporaryName(const std::string& archivePath, TFileDescriptor& lock,
                                 std::string& error) {
  std::string name;
  // CreateMarkedTemporary returns the open, locked file and fills name; on failure errno tells
  // why.
  lock = CreateMarkedTemporary(archivePath, name);
  if (!lock.Valid()) {
    error = archivePath + ": " + std::strerror(errno);
    return {};
  }
  ::fchmod(lock.Get(), 0644);
  return name;
}

// libzip writes beside our temporary and renames its file over it at the end;
// the lock is taken again on what now bears the name.
void Relock(const std::string& temporary, TFileDescriptor& lock) {
  // O_NOFOLLOW keeps the lock from being taken through a link at the temporary's name; LOCK_NB
  // gives up instead of waiting, and then the old lock descriptor stays.
  TFileDescriptor file(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.Valid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) lock = std::move(file);
}

// Opens path, fsyncs it and checks close too, since close can report a write error; false on the
// first failure, with errno from it.
bool SyncFile(const std::string& path, int flags) {
  TFileDescriptor file(::open(path.c_str(), flags | O_CLOEXEC));
  return file.Valid() && ::fsync(file.Get()) == 0 && file.Close() == 0;
}

// Gives the complete archive its name without replacing anything there.
bool PublishArchive(const std::string& temporary, const std::string& archivePath,
                    std::string& error) {
  // The data reaches the disk before the name is given, so the published name only ever points at
  // flushed data.
  if (!SyncFile(temporary, O_RDONLY)) {
    error = archivePath + ": " + std::strerror(errno);
    return false;
  }
  // RENAME_NOREPLACE fails with EEXIST when archivePath exists, so an existing file is never
  // overwritten; that error is reported as it is.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, archivePath.c_str(), RENAME_NOREPLACE) !=
      0) {
    // EINVAL and ENOSYS mean the file system or kernel lacks the flag; only then is the link
    // fallback tried.
    if (errno != EINVAL && errno != ENOSYS) {
      error = archivePath + ": " + std::strerror(errno);
      return false;
    }
    // A file system without the flag: a hard link never replaces either.
    if (::link(temporary.c_str(), archivePath.c_str()) != 0) {
      error = archivePath + ": " + std::strerror(errno);
      return false;
    }
    ::unlink(temporary.c_str());
  }
  // Syncing the folder makes the new name itself durable; its result is ignored since the archive
  // is already in place.
  SyncFile(ExcludeTrailingPathDelimiter(ExtractFilePath(archivePath)), O_RDONLY | O_DIRECTORY);
  return true;
}

// Formats already compressed; only the last extension is compared, after lowering its case.
bool ExtensionIsPacked(const std::string& name) {
  static constexpr std::array<const char*, 38> kPacked = {
      ".zip",  ".rar", ".7z",   ".gz",   ".tgz",  ".bz2",  ".xz",  ".zst", ".lz",   ".lzma",
      ".cab",  ".jpg", ".jpeg", ".png",  ".gif",  ".webp", ".mp3", ".ogg", ".opus", ".flac",
      ".aac",  ".m4a", ".mp4",  ".m4v",  ".mkv",  ".avi",  ".mov", ".wmv", ".webm", ".mpg",
      ".mpeg", ".iso", ".docx", ".xlsx", ".pptx", ".jar",  ".apk", ".deb"};
  const std::string extension = LowerCaseASCII(ExtractFileExt(name));
  // E.g. ".R01" lowers to ".r01": four characters, 'r', then two digits, so true; ".rar" fails the
  // digit test and is found in the list instead.
  if (extension.size() == 4 && extension[1] == 'r' &&
      std::isdigit(static_cast<unsigned char>(extension[2])) &&
      std::isdigit(static_cast<unsigned char>(extension[3])))
    return true;  // the volumes of a split RAR: .r00, .r01, ...
  for (const char* packed : kPacked)
    if (extension == packed) return true;
  return false;
}

}  // namespace

// The name is judged first; a sample under 4096 bytes is always deflated. Otherwise the sample's
// Shannon entropy in bits per byte decides: all 256 values equally often give 8.0 and the file is
// stored.
bool WorthDeflating(const std::string& name, const unsigned char* sample, std::size_t size) {
  if (ExtensionIsPacked(name)) return false;
  if (size < 4096) return true;
  // Packed or encrypted data uses every byte value about equally; deflate then
  // spends its time for nothing. Text and most raw data stay far below 7.5 bits.
  std::array<std::size_t, 256> counts{};
  for (std::size_t i = 0; i < size; ++i) ++counts[sample[i]];
  double entropy = 0;
  for (std::size_t count : counts) {
    if (count == 0) continue;
    const double p = static_cast<double>(count) / static_cast<double>(size);
    // Each value with share p adds -p·log2(p); 256 values at 1/256 each add 256 × (1/256 × 8) = 8
    // bits.
    entropy -= p * std::log2(p);
  }
  return entropy < 7.5;
}

// Confines the resolver to root, clears dead temporaries, reserves the locked temporary, checks
// and adds every source, then lets zip_close write all data through the callbacks, retakes the
// lock and publishes. Packed is filled only when Ok.
TZipOutcome CreateZipArchive(const std::string& root, const std::vector<std::string>& names,
                             const std::string& archivePath, const TZipFileEvent& onFile,
                             const TCancelToken* cancel) {
  TZipOutcome outcome;
  TEntryResolver resolver;
  // ConfineTo fills outcome.Error on failure; no temporary exists yet, so nothing needs removing.
  if (!resolver.ConfineTo(root, outcome.Error)) return outcome;

  const std::string folder = IncludeTrailingPathDelimiter(root);
  RemoveDeadTemporaries(ExtractFilePath(archivePath));
  TFileDescriptor lock;
  std::string temporary = ReserveTemporaryName(archivePath, lock, outcome.Error);
  if (temporary.empty()) return outcome;
  // Sized once up front: each TFileSource keeps a pointer into it, which growing the vector would
  // invalidate.
  std::vector<TPackedFile> packed(names.size());

  int code = 0;
  // ZIP_TRUNCATE makes libzip start from an empty archive whatever the reserved file holds.
  TZipHandle archive(zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) {
    ::unlink(temporary.c_str());
    outcome.Error = archivePath + ": " + ZipErrorText(code);
    return outcome;
  }
  // zip_close then polls the token while writing; the const_cast only fits libzip's void* state,
  // and CancelCallback reads it as const.
  if (cancel)
    zip_register_cancel_callback_with_state(archive.get(), CancelCallback, nullptr,
                                            const_cast<TCancelToken*>(cancel));

  std::vector<unsigned char> sample(kSampleSize);
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string& name = names[n];
    packed[n].Name = name;
    auto source = std::make_unique<TFileSource>();
    source->Resolver = &resolver;
    source->Root = root;
    source->Packed = &packed[n];
    source->Path = folder + name;
    source->Name = name;
    source->OnFile = &onFile;
    source->Cancel = cancel;
    zip_error_init(&source->Error);

    // Each source is opened and checked now, so a missing, escaping or non-regular file fails the
    // whole archive before anything is written.
    TFileDescriptor file = OpenBeneath(resolver, source->Path, root, outcome.Error);
    struct stat status {};
    if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
      // OpenBeneath already set Error when the open failed; only an fstat failure or a non-regular
      // file reaches this text.
      if (outcome.Error.empty()) outcome.Error = source->Path + ": not a regular file";
      ::unlink(temporary.c_str());
      return outcome;
    }
    source->Size = static_cast<std::uint64_t>(status.st_size);
    source->MTime = status.st_mtime;
    // pread at offset 0 leaves the descriptor's position alone; a failed or empty read counts as a
    // zero-byte sample, which is deflated unless the extension says otherwise.
    const ssize_t sampled = ::pread(file.Get(), sample.data(), sample.size(), 0);
    const bool deflate =
        WorthDeflating(name, sample.data(), sampled > 0 ? static_cast<std::size_t>(sampled) : 0);

    // From here libzip owns state once zip_source_function succeeds; the callback's FREE command
    // deletes it.
    TFileSource* state = source.release();
    zip_source_t* zipSource = zip_source_function(archive.get(), FileSourceCallback, state);
    if (!zipSource) {
      // libzip took no ownership on failure, so the state is freed by hand.
      zip_error_fini(&state->Error);
      delete state;
      outcome.Error = archivePath + ": " + zip_strerror(archive.get());
      ::unlink(temporary.c_str());
      return outcome;
    }
    const zip_int64_t index =
        zip_file_add(archive.get(), name.c_str(), zipSource, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // The source is still the caller's after a failed add; freeing it sends ZIP_SOURCE_FREE,
      // which deletes state.
      zip_source_free(zipSource);
      outcome.Error = archivePath + " (" + name + "): " + zip_strerror(archive.get());
      ::unlink(temporary.c_str());
      return outcome;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // Deflate runs at level 1, its fastest setting.
    zip_set_file_compression(archive.get(), entry, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                             deflate ? 1 : 0);
    // What is unpacked is what was packed: permission bits and the modification time.
    zip_file_set_external_attributes(archive.get(), entry, 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(status.st_mode & 0xffff) << 16);
    zip_file_set_mtime(archive.get(), entry, status.st_mtime, 0);
  }

  // All reading happens here: libzip calls FileSourceCallback for each entry, so open failures,
  // read errors and cancellation surface only now.
  if (zip_close(archive.get()) != 0) {
    // A cancel also makes zip_close fail; the token tells a stop apart from a real error.
    outcome.Cancelled = StopRequested(cancel);
    outcome.Error = zip_strerror(archive.get());
    ::unlink(temporary.c_str());
    return outcome;  // the handle discards what was written
  }
  // A successful zip_close has freed the archive, so the handle must not discard it again.
  archive.release();
  Relock(temporary, lock);
  // A stop after writing still discards the finished temporary rather than publishing it.
  if (StopRequested(cancel)) {
    outcome.Cancelled = true;
    ::unlink(temporary.c_str());
    return outcome;
  }
  if (!PublishArchive(temporary, archivePath, outcome.Error)) {
    ::unlink(temporary.c_str());
    return outcome;
  }
  outcome.Ok = true;
  outcome.Packed = std::move(packed);
  return outcome;
}

// lstat, so a link now at the path never matches the packed file; the change time catches a
// rewrite that keeps the size.
bool StillAsPacked(const std::string& path, const TPackedFile& packed) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == packed.Device &&
         st.st_ino == packed.Inode && st.st_size == packed.Size &&
         st.st_ctim.tv_sec == packed.ChangedSeconds &&
         st.st_ctim.tv_nsec == packed.ChangedNanoseconds;
}

std::int64_t ZipEntryCount(const std::string& archivePath) {
  int code = 0;
  TZipHandle archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &code));
  if (!archive) return -1;
  // A negative count from libzip passes through as it is.
  return zip_get_num_entries(archive.get(), 0);
}

TZipOutcome TestZipArchive(const std::string& archivePath, const TZipFileEvent& onFile,
                           const TCancelToken* cancel) {
  TZipOutcome outcome;
  int code = 0;
  // ZIP_CHECKCONS makes zip_open cross-check the central directory against the local headers
  // before any entry is read.
  TZipHandle archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) {
    outcome.Error = archivePath + ": " + ZipErrorText(code);
    return outcome;
  }
  std::vector<char> buffer(kReadBlock);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0) {
      outcome.Error = archivePath + ": " + zip_strerror(archive.get());
      return outcome;
    }
    // A name libzip cannot report is shown as empty.
    const std::string name = stat.name ? stat.name : "";
    if (onFile) onFile(name);
    zip_file_t* entry = zip_fopen_index(archive.get(), index, 0);
    if (!entry) {
      outcome.Error = archivePath + " (" + name + "): " + zip_strerror(archive.get());
      return outcome;
    }
    // libzip checks the CRC-32 of the data once the entry has been read to its end.
    std::uint64_t total = 0;
    zip_int64_t n;
    // Reads each entry to its end so libzip checks it; cancellation is checked after each block of
    // up to 1 MiB.
    while ((n = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
      total += static_cast<std::uint64_t>(n);
      if (StopRequested(cancel)) {
        zip_fclose(entry);
        outcome.Cancelled = true;
        outcome.Error = archivePath + ": cancelled";
        return outcome;
      }
    }
    // The read error text is copied before zip_fclose frees the entry.
    const std::string readError = n < 0 ? zip_file_strerror(entry) : "";
    const int closeError = zip_fclose(entry);
    // Messages are chosen in order: read error, close error, then size; e.g. a short entry that
    // closed cleanly gives "wrong size".
    if (n < 0 || closeError != 0 || ((stat.valid & ZIP_STAT_SIZE) && total != stat.size)) {
      outcome.Error = archivePath + " (" + name + "): " +
                      (!readError.empty() ? readError
                       : closeError       ? ZipErrorText(closeError)
                                          : std::string("wrong size"));
      return outcome;
    }
  }
  outcome.Ok = true;
  return outcome;
}
