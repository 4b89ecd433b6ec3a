#include "sfv/sfvfiles.h"

#include "sfv/sfvformat.h"
#include "support/filedescriptor.h"
#include "support/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

bool HasSFVExtension(const std::string& name) {
  return name.size() > 4 && SameTextASCII(std::string_view(name).substr(name.size() - 4), ".sfv");
}

class TDirectory {
 public:
  explicit TDirectory(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~TDirectory() {
    if (dir_) ::closedir(dir_);
  }
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;
  DIR* Get() const { return dir_; }

 private:
  DIR* dir_;
};

void SearchFolder(const std::string& folder, std::vector<std::string>& found,
                  std::vector<std::string>& problems) {
  std::vector<std::string> subFolders;
  {
    const TDirectory dir(folder);
    if (!dir.Get()) {
      problems.push_back(folder + ": cannot be read: " + Reason(errno));
      return;
    }
    while (const dirent* entry = ::readdir(dir.Get())) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + name;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
      }
      if (type == DT_DIR) {
        subFolders.push_back(path + "/");
      } else if (HasSFVExtension(name)) {
        found.push_back(path);
      }
    }
  }
  // Depth first, one open folder at a time, so deep trees do not run out of handles.
  for (const std::string& sub : subFolders) SearchFolder(sub, found, problems);
}

// Lists written as UTF-16 or UTF-32 announce it with a byte-order mark; read as
// bytes they would be full of NULs. They are read as the UTF-8 text they stand
// for, with a character no encoding holds (a lone surrogate) as U+FFFD.
struct TWideEncoding {
  std::string_view mark;
  unsigned width;
  bool bigEndian;
};
constexpr TWideEncoding kWideEncodings[] = {
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    {std::string_view("\xFF\xFE\0\0", 4), 4, false},
    {std::string_view("\0\0\xFE\xFF", 4), 4, true},
    {"\xFF\xFE", 2, false},
    {"\xFE\xFF", 2, true},
};

void AppendUTF8(std::string& out, std::uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::uint32_t Unit(std::string_view bytes, std::size_t at, const TWideEncoding& encoding) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < encoding.width; ++i) {
    const auto b =
        static_cast<unsigned char>(bytes[at + (encoding.bigEndian ? i : encoding.width - 1 - i)]);
    value = value << 8 | b;
  }
  return value;
}

std::string DecodedWide(std::string_view bytes, const TWideEncoding& encoding) {
  std::string text;
  text.reserve(bytes.size());
  const std::size_t end = bytes.size() - bytes.size() % encoding.width;
  for (std::size_t at = encoding.mark.size(); at < end; at += encoding.width) {
    std::uint32_t c = Unit(bytes, at, encoding);
    if (encoding.width == 2 && c >= 0xD800 && c <= 0xDBFF && at + 2 < end) {
      const std::uint32_t low = Unit(bytes, at + 2, encoding);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    AppendUTF8(text, c);
  }
  // An odd byte at the end is a character cut short.
  if (end != bytes.size()) AppendUTF8(text, 0xFFFD);
  return text;
}

// Control characters are legal in Linux file names, so lists of such names hold
// them; a binary file (a picture, an archive) holds them beside NUL bytes. A NUL
// alone is left to the parse, which names it as the reason.
bool LooksBinary(const std::string& text) {
  if (!HoldsNULBeforeEnd(text)) return false;
  const std::string_view sample = std::string_view(text).substr(0, 64 * 1024);
  const std::size_t nul = sample.find('\0');
  return std::any_of(sample.begin(), sample.begin() + std::min(nul, sample.size()), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v') || b == 0x7F;
  });
}

void DecodeWideText(std::string& text) {
  for (const TWideEncoding& encoding : kWideEncodings) {
    if (std::string_view(text).starts_with(encoding.mark)) {
      text = DecodedWide(text, encoding);
      return;
    }
  }
}

}  // namespace

std::vector<TSFVFile> CollectSFVFiles(const std::vector<std::string>& arguments,
                                      std::vector<std::string>& problems) {
  std::vector<TSFVFile> files;
  for (const std::string& argument : arguments) {
    struct stat info {};
    if (::stat(argument.c_str(), &info) != 0) {
      problems.push_back(argument + ": cannot be read: " + Reason(errno));
      continue;
    }
    if (!S_ISDIR(info.st_mode)) {
      files.push_back({argument, true});
      continue;
    }
    std::vector<std::string> found;
    SearchFolder(argument.back() == '/' ? argument : argument + "/", found, problems);
    std::sort(found.begin(), found.end());
    for (std::string& path : found) files.push_back({std::move(path), false});
  }
  // The same SFV reached twice (named and inside a named folder) is verified once.
  std::unordered_set<std::string> seen;
  std::vector<TSFVFile> unique;
  for (TSFVFile& file : files) {
    if (seen.insert(file.Path).second) unique.push_back(std::move(file));
  }
  return unique;
}

bool LoadSFVText(const std::string& path, std::string& text, std::string& problem) {
  text.clear();
  // Non-blocking: a FIFO named like an SFV must not hang the run.
  const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  const int fd = file.Get();
  if (fd < 0) {
    problem = "cannot be read: " + Reason(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    problem = "cannot be read: " + Reason(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = "is not a regular file";
    return false;
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxSFVSize) {
    problem = "is too large for an SFV list (" + std::to_string(info.st_size >> 20) +
              " MiB; the limit is " + std::to_string(kMaxSFVSize >> 20) + " MiB)";
    return false;
  }
  text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = "cannot be read: " + Reason(errno);
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  DecodeWideText(text);
  if (LooksBinary(text)) {
    problem = "is not a text file, so it cannot be an SFV list";
    return false;
  }
  return true;
}
