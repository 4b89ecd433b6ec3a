#include "sfv/sfvcreate.h"

#include "config/atomicfile.h"
#include "config/udfxml.h"
#include "sfv/crc.h"
#include "sfv/crcsourcepool.h"
#include "sfv/sfventries.h"
#include "sfv/sfvfiles.h"
#include "sfv/sfvformat.h"
#include "support/datetime.h"
#include "support/packedstrings.h"
#include "support/paths.h"
#include "support/strings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string_view>

namespace {

bool IsSFVName(std::string_view name) {
  return name.size() > 4 && SameTextASCII(name.substr(name.size() - 4), ".sfv");
}

// Why a name, relative to its list, cannot be an SFV entry; empty when it can.
// Every reader splits lines at CR and LF, reads "\" as a folder separator and a
// line whose first visible character is ";" as a comment.
std::string UnlistableReason(std::string_view relativeName) {
  if (relativeName.find_first_of("\r\n") != std::string_view::npos)
    return "holds a line break, which no SFV line can hold";
  if (relativeName.find('\\') != std::string_view::npos)
    return "holds a backslash, which SFV lists read as a folder separator";
  const std::size_t first = relativeName.find_first_not_of(" \t");
  if (first != std::string_view::npos && relativeName[first] == ';')
    return "starts with \";\", which SFV lists read as a comment";
  return {};
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// The folder with every link resolved, ending in "/"; empty when it cannot be.
std::string RealFolder(const std::string& folder) {
  const std::string real = RealPath(folder);
  return real.empty() ? real : IncludeTrailingPathDelimiter(real);
}

// Whether a path, relative to a folder, stays inside it as written: a "." or ".."
// part could lead anywhere.
bool StaysInside(std::string_view relative) {
  const std::string walled = "/" + std::string(relative) + "/";
  return !relative.empty() && walled.find("/../") == std::string::npos &&
         walled.find("/./") == std::string::npos;
}

// Whether a link leads to a place inside the folder tree realFolder (ending in "/").
bool LeadsInside(const std::string& link, const std::string& realFolder) {
  const std::string target = RealPath(link);
  return !target.empty() && !realFolder.empty() && target.starts_with(realFolder);
}

struct TCloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// What one folder holds for a list.
struct TFolderContent {
  std::vector<std::string> Files;       // full paths, byte order
  std::vector<std::string> SubFolders;  // full paths ending in "/", byte order
};

// Reads one folder for a list whose folder tree is realRoot. Files the folder's
// other SFVs list already (letter case aside, as SFVs are looked up) are left out.
TFolderContent ReadFolder(const std::string& folder, const std::string& sfvPath,
                          const std::string& realRoot, TPlanNotes& notes) {
  TFolderContent content;
  const std::unique_ptr<DIR, TCloseDir> dir(::opendir(folder.c_str()));
  if (!dir) {
    notes.push_back(folder + ": cannot be read");
    return content;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());

  std::vector<std::string> otherSFVs;
  for (const std::string& name : names) {
    const std::string path = folder + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      content.SubFolders.push_back(path + "/");
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      // Followed to files only: a link to a folder could lead round in a loop.
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (!LeadsInside(path, realRoot)) {
        notes.push_back(path + ": a link leading out of the folder is left out");
        continue;
      }
    }
    if (!S_ISREG(info.st_mode) || IsAtomicWriteTemporary(name)) continue;
    if (IsSFVName(name)) {
      if (path != sfvPath) otherSFVs.push_back(path);
      continue;
    }
    content.Files.push_back(path);
  }

  std::set<std::string> listed;
  for (const std::string& sfv : otherSFVs) {
    std::string text, problem;
    if (!LoadSFVText(sfv, text, problem)) continue;
    bool mine = false;
    ReadSFV(text, folder, TExtensionRules(), mine, [&listed](const TSFVLine& line) {
      if (line.Readable) listed.insert(UpperCaseASCII(std::string(line.Name)));
    });
  }
  if (!listed.empty()) {
    std::erase_if(content.Files, [&listed](const std::string& file) {
      return listed.count(UpperCaseASCII(file));
    });
  }
  return content;
}

// Moves the files that no line of the list can hold into the notes.
void KeepListable(TSFVPlan& plan, TPlanNotes& notes) {
  const std::string folder = ExtractFilePath(plan.SFVPath);
  std::erase_if(plan.Files, [&](const std::string& file) {
    const std::string reason = UnlistableReason(std::string_view(file).substr(folder.size()));
    if (!reason.empty()) notes.push_back(file + ": " + reason);
    return !reason.empty();
  });
}

// Leaves the list's own announcement behind however the hashing ends.
class TAnnouncement {
 public:
  TAnnouncement(TCRCSource& source, std::shared_ptr<const TPackedStrings> names) : source_(source) {
    source_.Announce(std::move(names));
  }
  ~TAnnouncement() { source_.Announce({}); }
  TAnnouncement(const TAnnouncement&) = delete;
  TAnnouncement& operator=(const TAnnouncement&) = delete;

 private:
  TCRCSource& source_;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string DefaultSFVPathFor(const std::string& folder) {
  const std::string name = ExtractFileName(ExcludeTrailingPathDelimiter(folder));
  return IncludeTrailingPathDelimiter(folder) + (name.empty() ? "files" : name) + ".sfv";
}

TSFVPlan PlanFolder(const std::string& folder, bool subFolders, const std::string& sfvPath,
                    TPlanNotes& notes) {
  TSFVPlan plan{sfvPath, {}};
  const std::string realRoot = RealFolder(ExtractFilePath(sfvPath));
  std::vector<std::string> pending{IncludeTrailingPathDelimiter(folder)};
  while (!pending.empty()) {
    const std::string next = std::move(pending.back());
    pending.pop_back();
    TFolderContent content = ReadFolder(next, sfvPath, realRoot, notes);
    plan.Files.insert(plan.Files.end(), content.Files.begin(), content.Files.end());
    if (subFolders)
      pending.insert(pending.end(), content.SubFolders.rbegin(), content.SubFolders.rend());
  }
  KeepListable(plan, notes);
  return plan;
}

std::vector<TSFVPlan> PlanEachFolder(const std::string& root, TPlanNotes& notes) {
  std::vector<TSFVPlan> plans;
  std::vector<std::string> pending{IncludeTrailingPathDelimiter(root)};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const std::string sfvPath = DefaultSFVPathFor(folder);
    // A folder whose own name no line can hold cannot name its list either.
    const std::string realRoot = RealFolder(folder);
    TFolderContent content = ReadFolder(folder, sfvPath, realRoot, notes);
    pending.insert(pending.end(), content.SubFolders.rbegin(), content.SubFolders.rend());
    TSFVPlan plan{sfvPath, std::move(content.Files)};
    KeepListable(plan, notes);
    if (!plan.Files.empty()) plans.push_back(std::move(plan));
  }
  return plans;
}

TSFVPlan PlanFiles(const std::string& sfvPath, const std::vector<std::string>& files,
                   TPlanNotes& notes) {
  TSFVPlan plan{sfvPath, {}};
  const std::string folder = ExtractFilePath(sfvPath);
  const std::string realRoot = RealFolder(folder);
  for (const std::string& file : files) {
    struct stat info {};
    if (!file.starts_with(folder) || !StaysInside(std::string_view(file).substr(folder.size()))) {
      notes.push_back(file + ": lies outside the list's folder");
    } else if (::lstat(file.c_str(), &info) != 0) {
      notes.push_back(file + ": not found");
    } else if (S_ISLNK(info.st_mode) && !LeadsInside(file, realRoot)) {
      notes.push_back(file + ": a link leading out of the folder is left out");
    } else if (!FileExists(file) || IsSFVName(file) || file == sfvPath) {
      notes.push_back(file + ": not a file to list");
    } else {
      plan.Files.push_back(file);
    }
  }
  std::sort(plan.Files.begin(), plan.Files.end());
  plan.Files.erase(std::unique(plan.Files.begin(), plan.Files.end()), plan.Files.end());
  KeepListable(plan, notes);
  return plan;
}

TCreatedSFV CreateSFV(const TSFVPlan& plan, const TCreateOptions& options) {
  TCreatedSFV created;
  created.FileCount = static_cast<int>(plan.Files.size());
  if (plan.Files.empty()) return created;
  // Before any file is read: hours of hashing for a list that cannot be written
  // would be wasted. The write itself checks again.
  if (!options.Overwrite && Exists(plan.SFVPath)) {
    created.Result = TCreateResult::Exists;
    return created;
  }

  std::unique_ptr<TCRCSourcePool> ownSources;
  if (!options.Sources) ownSources = std::make_unique<TCRCSourcePool>();
  TCRCSourcePool& sources = options.Sources ? *options.Sources : *ownSources;
  TCRCSource& source = sources.SourceFor(plan.SFVPath);
  const TStopPoll poll = options.Poll ? options.Poll : [] { return false; };

  auto names = std::make_shared<TPackedStrings>();
  for (const std::string& file : plan.Files) names->Add(file);
  std::vector<TSFVEntry> entries;
  entries.reserve(plan.Files.size());
  {
    const TAnnouncement announcement(source, names);
    // As a verification asks: every file looked up first, then every CRC, so the
    // source's threads work ahead of both.
    std::vector<TFoundFile> found(plan.Files.size());
    for (std::size_t i = 0; i < plan.Files.size(); ++i) {
      const TLookupStatus status = source.Find(plan.Files[i], found[i], poll);
      if (status == TLookupStatus::Aborted) {
        created.Result = TCreateResult::Aborted;
        return created;
      }
      if (status == TLookupStatus::NotFound) {
        created.Result = TCreateResult::Unreadable;
        created.Problem = plan.Files[i];
        return created;
      }
    }
    for (std::size_t i = 0; i < plan.Files.size(); ++i) {
      const TFoundFile& file = found[i];
      std::uint32_t crc = 0;
      const TCRCStatus status =
          source.Compute(TCRCRequest{file.Path, file.Regular ? file.Size : -1}, crc, poll);
      if (status == TCRCStatus::Aborted) {
        created.Result = TCreateResult::Aborted;
        return created;
      }
      if (status != TCRCStatus::OK) {
        created.Result = TCreateResult::Unreadable;
        created.Problem = plan.Files[i];
        return created;
      }
      TSFVEntry& entry = entries.emplace_back();
      entry.Name = plan.Files[i];
      entry.CRC = CRCToText(crc);
      entry.Timestamp =
          DateTimeToXML(FromUnixTime(EvenSeconds(static_cast<long long>(file.ModifiedTime))));
      entry.Size = std::to_string(file.Size);
      if (options.OnFileDone) options.OnFileDone(plan.Files[i]);
    }
  }

  // Small files come from work done ahead without a wait, so a stop may not have
  // been asked for yet: a list the user stopped is not written.
  if (poll()) {
    created.Result = TCreateResult::Aborted;
    return created;
  }
  SortEntriesByName(entries);
  const TDateTime now = options.Clock ? options.Clock() : Now();
  const std::string text = FormatSFV(entries, ExtractFilePath(plan.SFVPath), now);
  try {
    if (options.Overwrite) {
      WriteFileAtomically(plan.SFVPath, text);
    } else {
      CreateFileAtomically(plan.SFVPath, text);
    }
  } catch (const std::runtime_error& error) {
    created.Result = !options.Overwrite && Exists(plan.SFVPath) ? TCreateResult::Exists
                                                                : TCreateResult::WriteFailed;
    created.Problem = error.what();
    return created;
  }
  created.FileDetailsXML = FileDetailsText(entries);
  created.Result = TCreateResult::Written;
  return created;
}

std::string NotWrittenReason(const TSFVPlan& plan, const TCreatedSFV& created) {
  switch (created.Result) {
    case TCreateResult::Exists:
      return plan.SFVPath + ": exists; not replaced";
    case TCreateResult::Unreadable:
      return created.Problem + ": cannot be read; " + plan.SFVPath + " not written";
    case TCreateResult::Empty:
      return plan.SFVPath + ": no files to list; not written";
    case TCreateResult::WriteFailed:
      return created.Problem;
    case TCreateResult::Aborted:
    case TCreateResult::Written:
      break;
  }
  return {};
}
