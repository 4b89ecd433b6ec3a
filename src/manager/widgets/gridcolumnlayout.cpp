/*
 * Reads and restores a grid's column widths and its dataset's sort, leaving out the glyph column.
 * The layout pairs widths with column names, not positions, so it survives reordered or added
 * columns.
 */
#include "manager/widgets/gridcolumnlayout.h"

#include "dataset/ntierdataset.h"
#include "dataset/widgets/ntiergrid.h"

namespace {

constexpr const char* kGlyphColumn = "Glyph";

// ColCount counts one column for a grid without any.
int ShownColumns(const TNTierGrid& grid) {
  return grid.model() != nullptr ? grid.model()->columnCount() : 0;
}

}  // namespace

TColumnLayout GridColumnLayout(const TNTierGrid& grid) {
  TColumnLayout layout;
  for (int column = 0; column < ShownColumns(grid); ++column) {
    const std::string& name = grid.Columns(column).Name;
    // The glyph column is left out, so a saved layout never carries its width.
    if (name != kGlyphColumn) layout.Widths.push_back({name, grid.ColumnWidth(column)});
  }
  // Without a dataset the layout keeps its default sort.
  if (const TNTierDataset* rows = grid.Dataset()) layout.Sort = rows->SortFields();
  return layout;
}

void ApplyColumnLayout(TNTierGrid& grid, const TColumnLayout& layout) {
  std::vector<std::string> names;
  for (int column = 0; column < ShownColumns(grid); ++column) {
    TNTierColumn& shown = grid.Columns(column);
    names.push_back(shown.Name);
    // The glyph name is still added to names first, so a sort key naming it counts as known.
    if (shown.Name == kGlyphColumn) continue;
    // There is no break, so if a name repeats in the layout, each entry is applied in turn and the
    // last one wins.
    for (const TColumnWidth& width : layout.Widths) {
      if (width.Name != shown.Name) continue;
      // Fixed: the grid no longer sizes it to its header text.
      shown.Options |= NTierOption::FixedWidth;
      shown.StoredWidth = width.Width;
      grid.SetColumnWidth(column, width.Width);
    }
  }
  TNTierDataset* rows = grid.Dataset();
  const std::string sort = KnownSortKeys(layout.Sort, names);
  // An empty result, when no key names a shown column, leaves the current sort unchanged.
  if (rows != nullptr && !sort.empty()) rows->Sort(sort);
}
