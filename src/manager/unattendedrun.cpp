/*
 * Runs the manager's search and check without a window. The folders come from the options, or else
 * from the configuration. A TPathSearch fills a fresh dataset through TSFVList, then TCheckRun
 * checks the rows while TQuietHost turns each checked row into an observer call and a count in the
 * result. The observer both receives progress and decides stops, in both phases. The mark lists
 * are refreshed at the end whether or not the run stopped.
 */
#include "manager/unattendedrun.h"

#include "config/config.h"
#include "config/options.h"
#include "dataset/ntierdataset.h"
#include "manager/checkrun.h"
#include "manager/pathsearch.h"
#include "manager/rowmarks.h"
#include "manager/sfvlist.h"
#include "support/exceptions.h"

#include <utility>

namespace {

// The check pass's host when nobody watches: no rows to show, each set's outcome
// told and counted.
class TQuietHost final : public TCheckRunHost {
 public:
  TQuietHost(TUnattendedRunObserver& observer, const TSFVList& list, TUnattendedRunResult& result)
      : observer_(observer), list_(list), result_(result) {}
  void Yield() override { observer_.Yield(); }
  bool AbortRequested() const override { return observer_.AbortRequested(); }
  void ShowRunningRow(int) override { observer_.BeginSFV(); }
  void RowChanged(int) override {}
  // A row below zero reports an empty path. Good counts Accepted sets as well as verified ones,
  // and a single aborted set marks the whole run aborted.
  void RowChecked(int row, TVerifyResult verified) override {
    observer_.EndSFV(row >= 0 ? list_.FullPath(row) : std::string(), verified);
    ++result_.Checked;
    if (verified == vrVerifiedOK || verified == vrAccepted) ++result_.Good;
    if (verified == vrFailed) ++result_.Failed;
    if (verified == vrAborted) result_.Aborted = true;
  }

 private:
  TUnattendedRunObserver& observer_;
  const TSFVList& list_;
  TUnattendedRunResult& result_;
};

}  // namespace

TUnattendedRun::TUnattendedRun(pugi::xml_document& config, TUnattendedRunOptions options)
    : config_(config), options_(std::move(options)) {}

TUnattendedRunResult TUnattendedRun::Run(TUnattendedRunObserver& observer,
                                         TCRCSourcePool& sources) {
  const std::vector<std::string> folders =
      options_.Paths.empty() ? ActiveConfiguredPaths(config_) : options_.Paths;
  if (folders.empty()) throw ENoActivePaths();

  TNTierDataset rows;
  TSFVList list(rows, config_);
  list.DefineColumns();
  TUnattendedRunResult result;
  TPathSearch search(list, TSearchFilter(ReadText(ConfigRoot(config_), kFilterAttribute)), false,
                     [&observer] {
                       observer.Yield();
                       return observer.AbortRequested();
                     });
  // The search leaves every SFV unread, so reading them is left to the check pass.
  search.SetReadDetails(TPathSearch::TReadDetails::None);
  try {
    for (const std::string& folder : folders) search.SearchFolder(folder);
  } catch (const EAbort&) {
    // As in the window, a stop during the search ends the run before any check.
    result.Aborted = true;
  }
  list.Resort();
  // Listed counts every row found, also when a stop cut the search short.
  result.Listed = list.RowCount();

  if (!result.Aborted) {
    TQuietHost host(observer, list, result);
    TCheckRun run(list, host, &sources);
    run.SetView(observer.View());
    run.SetKeepFileDetails(false);
    if (options_.RecheckBefore) run.SetRecheckBefore(*options_.RecheckBefore);
    // CheckRows answering false marks the run stopped, even when no row reported vrAborted.
    if (!run.CheckRows(options_.Mode)) result.Aborted = true;
    // The window marks good sets after a stopped run too.
    if (ReadOption(config_, kMarkGoodAsSkipAuto))
      result.NewlySkipped = MarkGoodRows(list, kMarkSkip);
  }
  // This also runs after an aborted search, so each entry whose row has a LastVerified still
  // receives it.
  list.RefreshMarkLists();
  return result;
}
