#pragma once

#include "manager/columnlayout.h"

class TNTierGrid;

// The widths of the grid's shown columns (but its fixed glyph column, whose width
// the options decide) and the sort of its dataset.
TColumnLayout GridColumnLayout(const TNTierGrid& grid);

// Gives the named columns their widths, kept from then on as the user's, and sorts
// the dataset by the keys that name its columns (an unknown sort changes nothing).
void ApplyColumnLayout(TNTierGrid& grid, const TColumnLayout& layout);
