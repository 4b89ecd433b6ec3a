#pragma once

#include "sfv/extensionrules.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

class TCRCSource;
class TCRCSourcePool;

// Reads the SFVs of a run a few sets ahead of their turn and announces their files
// to the CRC source that will be asked for them, so that the hashing threads go
// through a run of many small sets without waiting, set after set, to be handed
// the next one, and the caller finds the answers there when it asks. Each SFV is
// still read once: its text is kept until its turn. A set of thousands of files
// needs no help and is left to announce itself. Serves one caller thread.
class TVerifyAhead {
 public:
  // The SFV of the run's index-th set as a full path, empty when that set is gone.
  using TPathAt = std::function<std::string(std::size_t index)>;

  // count: the sets of the run. rules: those the verifications apply, kept by
  // reference.
  TVerifyAhead(TCRCSourcePool& pool, const TExtensionRules& rules, std::size_t count,
               TPathAt pathAt);
  ~TVerifyAhead();  // the work left ahead is given up
  TVerifyAhead(const TVerifyAhead&) = delete;
  TVerifyAhead& operator=(const TVerifyAhead&) = delete;

  // The text of the index-th set's SFV at path, for sets taken in order: read
  // ahead, or now. False with the problem where LoadSFVText gives one.
  bool Load(std::size_t index, const std::string& path, std::string& text, std::string& problem);

 private:
  void ReadFrom(std::size_t index);

  TCRCSourcePool& pool_;
  const TExtensionRules& rules_;
  const std::size_t count_;
  const TPathAt pathAt_;
  std::size_t end_ = 0;  // the first set not read ahead yet
  std::unordered_map<std::size_t, std::string> texts_;
  TCRCSource* source_ = nullptr;  // the one announced to
};
