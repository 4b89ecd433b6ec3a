/*
 * Gives list rows a mark and keeps the configuration's skip and hide lists in step with it.
 * MarkRow first takes the row's entry out of the list of its old mark, then appends one to the
 * list of the new mark. MarkGoodRows runs MarkRow over each row whose status is good.
 */
#include "manager/rowmarks.h"

#include "config/udfxml.h"
#include "manager/managerdisplay.h"
#include "manager/sfvlist.h"
#include "support/paths.h"

#include <string>

bool MarkRow(TSFVList& list, int row, char target) {
  if (list.MovedOrDeleted(row)) return false;
  const std::string fullPath = list.FullPath(row);
  if (!FileExists(fullPath)) return false;
  const char mark = list.Marked(row);
  if (mark == target) return false;
  if (mark != kMarkNormal)
    list.RemoveMarkEntries(mark == kMarkSkip ? list.GetSkipList() : list.GetHideList(), fullPath);
  if (target != kMarkNormal) {
    pugi::xml_node entries = target == kMarkSkip ? list.GetSkipList() : list.GetHideList();
    list.AppendMarkEntry(entries, fullPath, list.Status(row));
    if (const std::string verified = list.LastVerified(row); !verified.empty())
      SetAttribute(entries.last_child(), kLastVerifiedAttribute, verified);
  }
  list.SetMarked(row, target);
  return true;
}

int MarkGoodRows(TSFVList& list, char target) {
  int changed = 0;
  for (int row = 0; row < list.RowCount(); ++row)
    if (IsGoodStatus(list.Status(row)) && MarkRow(list, row, target)) ++changed;
  return changed;
}
