/*
 * Picks the list rows a run takes part in, verifies each row's SFV in turn and writes the status,
 * details and last-good date back into the row. Verification yields to the host and the list can
 * move meanwhile, so rows are remembered by key plus the row last seen, and found again after each
 * yield; a negative row means it is gone. An optional TVerifyAhead loads the picked SFVs ahead of
 * their turn.
 */
#include "manager/checkrun.h"

#include "config/udfxml.h"
#include "dataset/ntierdataset.h"
#include "manager/managerdisplay.h"
#include "manager/sfvlist.h"
#include "sfv/crcsourcepool.h"
#include "sfv/sfvfiles.h"
#include "sfv/verifyahead.h"
#include "support/paths.h"

#include <exception>

std::string ProgressStatus(int done, int total) {
  // 64-bit arithmetic keeps done * 100 from overflowing; e.g. 7 of 9 gives 700 / 9 = 77, and a
  // zero total shows 0%.
  const long long percent = total > 0 ? static_cast<long long>(done) * 100 / total : 0;
  return "Running " + std::to_string(percent) + "%";
}

bool IsRowPicked(TRunMode mode, const TSFVList& list, int row) {
  if (list.MovedOrDeleted(row)) return false;
  switch (mode) {
    case TRunMode::SearchOnly:
      return false;
    case TRunMode::SearchAndCheckAll:
    case TRunMode::CheckAll: {
      const char mark = list.Marked(row);
      return mark != kMarkSkip && mark != kMarkHide;
    }
    case TRunMode::CheckWaitingOnly: {
      const std::string status = list.Status(row);
      // Aborted rows count as waiting, so this mode resumes a stopped run.
      return status == kStatusWaiting || status == kStatusAborted;
    }
    case TRunMode::CheckSelectedOnly:
      return list.Rows().IsSelected(row);
  }
  return false;
}

bool IsStaleSkip(const TSFVList& list, int row, TDateTime before) {
  if (list.MovedOrDeleted(row) || list.Marked(row) != kMarkSkip) return false;
  const std::string verified = list.LastVerified(row);
  // A Skip row never verified good is always stale.
  if (verified.empty()) return true;
  try {
    // XMLToDateTime throws on text it cannot parse, which lands in the handler below.
    return XMLToDateTime(verified) < before;
  } catch (const std::exception&) {
    // A date edited by hand beyond reading: the set is looked at again.
    return true;
  }
}

void WriteVerifyResult(TSFVList& list, int row, TVerifyResult result,
                       const std::string& fileDetails, bool mine) {
  list.SetStatus(row, VerifyResultText(result));
  TNTierDataset& rows = list.Rows();
  rows.FieldByName("FileDetails", row).SetAsString(fileDetails);
  rows.FieldByName("Mine", row).SetAsBoolean(mine);
  // A failure keeps the last good date, so IsStaleSkip still measures from it.
  if (IsGoodStatus(VerifyResultText(result))) list.SetLastVerified(row, DateTimeToXML(Now()));
}

TCheckRun::TCheckRun(TSFVList& list, TCheckRunHost& host, TCRCSourcePool* pool)
    : list_(list), host_(host), pool_(pool) {}

bool TCheckRun::Picks(TRunMode mode, int row) const {
  if (IsRowPicked(mode, list_, row)) return true;
  // Stale Skip rows are added to the mode's own picks only once SetRecheckBefore was called.
  return recheckBefore_ && mode != TRunMode::SearchOnly && IsStaleSkip(list_, row, *recheckBefore_);
}

bool TCheckRun::CheckRows(TRunMode mode) {
  // The picked rows are taken once, by key: the rows that a run visits may move.
  std::vector<std::pair<std::int32_t, int>> picked;
  for (int row = 0; row < list_.RowCount(); ++row)
    if (Picks(mode, row)) picked.emplace_back(list_.Key(row), row);
  std::optional<TVerifyAhead> ahead;
  if (pool_ != nullptr) {
    rules_.Refresh(list_.Config());
    // The lookup finds the row by key when called and gives an empty path for a row that is gone.
    ahead.emplace(*pool_, rules_, picked.size(), [this, &picked](std::size_t index) {
      const int row = list_.FindRowByKey(picked[index].first, picked[index].second);
      return row < 0 ? std::string()
                     : IncludeTrailingPathDelimiter(list_.Path(row)) + list_.Filename(row);
    });
  }
  std::size_t index = 0;
  // index stops at the first row not started, so true means every picked row was reached.
  for (; index < picked.size() && !host_.AbortRequested(); ++index) {
    const auto [key, seen] = picked[index];
    const int row = list_.FindRowByKey(key, seen);
    if (row < 0) continue;
    const TVerifyResult result = CheckRow(row, ahead ? &*ahead : nullptr, index);
    // The row is looked up again because CheckRow yields; -1 reaches the host for a row that
    // vanished.
    host_.RowChecked(list_.FindRowByKey(key, row), result);
  }
  runningRow_ = -1;
  return index == picked.size();
}

TVerifyResult TCheckRun::CheckRow(int row) {
  return CheckRow(row, nullptr, 0);
}

// The earlier status is kept so a closing window can restore it; runningRow_ and runningKey_ let
// ReportProgress find the row during VerifySFV.
TVerifyResult TCheckRun::CheckRow(int row, TVerifyAhead* ahead, std::size_t index) {
  const std::int32_t key = list_.Key(row);
  const std::string before = list_.Status(row);
  runningRow_ = row;
  runningKey_ = key;
  host_.ShowRunningRow(row);
  list_.SetStatus(row, kStatusRunning);
  host_.RowChanged(row);

  const std::string folder = IncludeTrailingPathDelimiter(list_.Path(row));
  const std::string name = list_.Filename(row);
  std::string text, problem;
  if (ahead ? !ahead->Load(index, folder + name, text, problem)
            : !LoadSFVText(folder + name, text, problem)) {
    list_.SetStatus(row, kStatusFailed);
    host_.RowChanged(row);
    return vrFailed;
  }
  TVerifyOptions options;
  options.OnProgress = [this](const std::string& path, int done, int total) {
    ReportProgress(path, done, total);
  };
  options.OnQueryAbort = [this] { return host_.AbortRequested(); };
  options.Yield = [this] { host_.Yield(); };
  if (pool_ != nullptr) options.CRCSource = &pool_->SourceFor(folder + name);
  rules_.Refresh(list_.Config());
  options.Rules = &rules_;
  options.View = view_;
  options.ReturnFileDetails = keepFileDetails_;
  std::string details;
  bool mine = false;
  const TVerifyResult result =
      VerifySFV(std::move(text), folder, name, list_.Config(), details, mine, options);
  // VerifySFV yields, so the row may have moved.
  row = list_.FindRowByKey(key, row);
  runningRow_ = -1;
  if (row < 0) return result;
  if (result == vrAborted && host_.Closing())
    list_.SetStatus(row, before);
  else
    WriteVerifyResult(list_, row, result, details, mine);
  host_.RowChanged(row);
  return result;
}

void TCheckRun::ReportProgress(const std::string&, int done, int total) {
  if (runningRow_ < 0) return;
  // The found position is kept as the hint for the next progress call.
  runningRow_ = list_.FindRowByKey(runningKey_, runningRow_);
  if (runningRow_ < 0) return;
  list_.SetStatus(runningRow_, ProgressStatus(done, total));
  host_.RowChanged(runningRow_);
}
