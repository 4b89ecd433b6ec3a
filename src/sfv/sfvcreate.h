#pragma once

#include "sfv/crcsource.h"
#include "sfv/sfvformat.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class TCRCSourcePool;

// New SFV lists for files that have none. Paths are full paths; folders end in "/".

// One list to make: where it goes and the files it lists, each inside the list's
// folder tree, so that every entry is named relative to the list.
struct TSFVPlan {
  std::string SFVPath;
  std::vector<std::string> Files;
};

// What was left out while the files were chosen and why, one line each (e.g. a
// name holding a line break, which no SFV line can hold).
using TPlanNotes = std::vector<std::string>;

// The list a folder gets by default: named after the folder, inside it.
std::string DefaultSFVPathFor(const std::string& folder);

// The files of folder (and of the folders below it with subFolders) for one list
// at sfvPath. Left out: SFVs, files already listed by another SFV of their folder,
// the temporaries of an interrupted write, links that lead out of the list's
// folder tree and anything but regular files; links to folders are not entered.
TSFVPlan PlanFolder(const std::string& folder, bool subFolders, const std::string& sfvPath,
                    TPlanNotes& notes);
// One list per folder of the tree under root that has files to list, each named
// after its folder (DefaultSFVPathFor), in byte order of the folders.
std::vector<TSFVPlan> PlanEachFolder(const std::string& root, TPlanNotes& notes);
// The chosen files for one list at sfvPath: they are taken as chosen, but for
// those no SFV line can hold, those outside the list's folder tree, SFVs and
// anything that is not a regular file.
TSFVPlan PlanFiles(const std::string& sfvPath, const std::vector<std::string>& files,
                   TPlanNotes& notes);

enum class TCreateResult {
  Written,
  Exists,      // a file of that name is there and was not to be replaced
  Unreadable,  // a file could not be read, so no list was written
  Empty,       // nothing to list
  Aborted,
  WriteFailed,
};

struct TCreateOptions {
  // Replace a file of the list's name; never done otherwise.
  bool Overwrite = false;
  // Where CRCs come from; by default a pool made for the call.
  TCRCSourcePool* Sources = nullptr;
  // Called every few milliseconds while files are hashed; true stops the work,
  // inside a large file too.
  TStopPoll Poll;
  // After each file hashed (for progress displays): its path.
  std::function<void(const std::string& file)> OnFileDone;
  // The moment written into the list's header; Now() by default.
  TSFVClock Clock;
};

struct TCreatedSFV {
  TCreateResult Result = TCreateResult::Empty;
  // Written: the list as a complete verification leaves it (names, CRCs, sizes
  // and times), so that it needs no second check.
  std::string FileDetailsXML;
  // Unreadable: the file; WriteFailed: the reason.
  std::string Problem;
  int FileCount = 0;
};

// Hashes the plan's files through the same CRC sources as a verification and
// writes the list beside them in the layout a rewritten SFV has, atomically.
TCreatedSFV CreateSFV(const TSFVPlan& plan, const TCreateOptions& options = {});

// Why a list was not written, naming the file at fault ("... exists", "... cannot
// be read; ... not written"); empty when it was written or the work was stopped.
std::string NotWrittenReason(const TSFVPlan& plan, const TCreatedSFV& created);
