#pragma once

class TSFVList;

// Gives a row the mark target (kMarkSkip, kMarkHide or kMarkNormal) and moves its
// entry between the mark lists to match, with the row's status and last good
// verification. Rows moved or deleted, and rows whose SFV is gone, keep their
// mark; so does a row that has it already. True when the mark changed.
bool MarkRow(TSFVList& list, int row, char target);

// The automatic mark after a run: every row with a good status gets target.
// Returns how many rows changed.
int MarkGoodRows(TSFVList& list, char target);
