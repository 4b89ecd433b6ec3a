#pragma once

#include "manager/runmode.h"
#include "sfv/verify.h"
#include "support/datetime.h"

#include <pugixml.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TCRCSourcePool;

// What an unattended run does: the search and check of a manager run, and which
// Skip-marked sets it looks at again.
struct TUnattendedRunOptions {
  // SearchAndCheckAll ("Search and Check All") or CheckWaitingOnly ("Check Waiting
  // Only" right after a search).
  TRunMode Mode = TRunMode::SearchAndCheckAll;
  // Searched instead of the configuration's active folders, when any.
  std::vector<std::string> Paths;
  // Skip-marked sets whose last good verification is older than this are
  // checked as well.
  std::optional<TDateTime> RecheckBefore;
};

// What the run is told of as it goes, and asked whether to stop.
class TUnattendedRunObserver {
 public:
  virtual ~TUnattendedRunObserver() = default;
  // Shows each SFV's files; none verifies without a view, stopping an SFV at its
  // first failure.
  virtual TVerifyView* View() { return nullptr; }
  virtual void BeginSFV() {}
  virtual void EndSFV(const std::string& sfvPath, TVerifyResult result) = 0;
  virtual bool AbortRequested() const { return false; }
  virtual void Yield() {}
};

// How the checked sets came out.
struct TUnattendedRunResult {
  int Listed = 0;
  int Checked = 0;
  int Good = 0;
  int Failed = 0;
  bool Aborted = false;
  int NewlySkipped = 0;
};

// The configuration names no folder to search and none was given.
class ENoActivePaths : public std::runtime_error {
 public:
  ENoActivePaths() : std::runtime_error("the configuration has no active paths to search") {}
};

// The manager's run without its window, on the document the caller loaded: the
// search (with the configuration's filter; Hide-marked sets stay out), the check
// of the rows the mode picks, the automatic Skip of good sets when the option
// asks for it, and the mark lists brought up to date as the manager does when it
// closes. The caller saves the document.
class TUnattendedRun {
 public:
  TUnattendedRun(pugi::xml_document& config, TUnattendedRunOptions options);

  // Throws ENoActivePaths, and what reading the configuration throws.
  TUnattendedRunResult Run(TUnattendedRunObserver& observer, TCRCSourcePool& sources);

 private:
  pugi::xml_document& config_;
  TUnattendedRunOptions options_;
};
