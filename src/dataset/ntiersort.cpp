/*
 * Orders row indexes by a list of keys, each holding one value per row, either stored text or a
 * number, with a null flag. A caller adds keys in priority order with AddKey and fills each with
 * one Add call per row; Sort then returns a permutation of 0 to rows-1. SortRange sorts a range by
 * one level's key and hands each run of equal values to the next level, so rows equal on every key
 * keep ascending index order. Sort sets the key count back to zero while key objects and buffers
 * keep their capacity for the next sort; Release frees them.
 */
#include "dataset/ntiersort.h"

#include "support/strings.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <utility>

namespace {

int CompareValues(std::string_view a, std::string_view b) {
  return a.compare(b);
}

int CompareValues(double a, double b) {
  const bool nanA = std::isnan(a), nanB = std::isnan(b);
  // A NaN sorts before every number and two NaNs are equal: for a NaN and 5.0 this gives 0 - 1 =
  // -1.
  if (nanA || nanB) return static_cast<int>(!nanA) - static_cast<int>(!nanB);
  return a < b ? -1 : (b < a ? 1 : 0);
}

// <0, 0 or >0 in ascending order, nulls first.
template <typename Entry>
int Compare(const Entry& a, const Entry& b) {
  // A null sorts before any value and two nulls are equal; only when both are present are the
  // values compared.
  if (a.null || b.null) return static_cast<int>(!a.null) - static_cast<int>(!b.null);
  return CompareValues(a.value, b.value);
}

}  // namespace

// Keys -------------------------------------------------------------------------

void TNTierSortKey::Reset(bool text, bool descending, size_t rows) {
  // Storage is cleared but keeps its capacity, and only the store that this kind of key uses is
  // reserved.
  text_ = text;
  descending_ = descending;
  null_.clear();
  chars_.clear();
  ends_.clear();
  numbers_.clear();
  null_.reserve(rows);
  if (text_) {
    ends_.reserve(rows);
  } else {
    numbers_.reserve(rows);
  }
}

void TNTierSortKey::AddNull() {
  null_.push_back(1);
  if (text_) {
    // A null text gets an empty span: its end repeats the previous end, so Text gives an empty
    // view.
    ends_.push_back(chars_.size());
  } else {
    numbers_.push_back(0.0);
  }
}

void TNTierSortKey::AddText(std::string_view text) {
  // Each character goes through UpperCaseASCII before it is stored, so every comparison sees the
  // converted text.
  null_.push_back(0);
  const size_t start = chars_.size();
  chars_.resize(start + text.size());
  std::transform(text.begin(), text.end(), chars_.begin() + static_cast<long>(start),
                 [](char c) { return UpperCaseASCII(c); });
  ends_.push_back(chars_.size());
}

void TNTierSortKey::AddNumber(double value) {
  null_.push_back(0);
  numbers_.push_back(value);
}

std::string_view TNTierSortKey::Text(int row) const {
  const size_t index = static_cast<size_t>(row);
  // ends_ holds running end offsets: texts "ab", "" and "xyz" give 2, 2, 5, so row 2 spans offsets
  // 2 to 5.
  const size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(chars_).substr(start, ends_[index] - start);
}

// Sorter -----------------------------------------------------------------------

TNTierRowSorter::TNTierRowSorter() = default;
TNTierRowSorter::~TNTierRowSorter() = default;

TNTierSortKey& TNTierRowSorter::AddKey(bool text, bool descending, size_t rows) {
  // A key object left from an earlier sort is reused; keyCount_ counts only the keys added for
  // this sort.
  if (keyCount_ == keys_.size()) keys_.emplace_back();
  TNTierSortKey& key = keys_[keyCount_++];
  key.Reset(text, descending, rows);
  return key;
}

const std::vector<int>& TNTierRowSorter::Sort(int rows) {
  // Sized once here: the levels hold references into these while deeper ones run.
  if (textEntries_.size() < keyCount_) textEntries_.resize(keyCount_);
  if (numberEntries_.size() < keyCount_) numberEntries_.resize(keyCount_);
  order_.resize(static_cast<size_t>(rows));
  std::iota(order_.begin(), order_.end(), 0);
  SortRange(order_.begin(), order_.end(), 0);
  // The next sort's first AddKey starts again at level 0.
  keyCount_ = 0;
  return order_;
}

void TNTierRowSorter::Release() {
  keys_.clear();
  keyCount_ = 0;
  order_ = {};
  textEntries_.clear();
  numberEntries_.clear();
}

void TNTierRowSorter::SortRange(TIterator first, TIterator last, size_t level) {
  // Ranges of zero or one row are already in order.
  if (last - first < 2) return;
  if (level == keyCount_) {
    std::sort(first, last);  // equal on every key: the old order
  } else if (keys_[level].IsText()) {
    SortBy<std::string_view>(first, last, level);
  } else {
    SortBy<double>(first, last, level);
  }
}

// One buffer per level: a level's entries are still read while the runs it
// found are sorted by the next level.
template <typename Value>
std::vector<TNTierRowSorter::TEntry<Value>>& TNTierRowSorter::Entries(size_t level) {
  // The buffer set follows the value type, so text and number levels never share a buffer.
  auto& buffers = [this]() -> auto& {
    if constexpr (std::is_same_v<Value, double>) {
      return numberEntries_;
    } else {
      return textEntries_;
    }
  }
  ();
  return buffers[level];
}

template <typename Value>
void TNTierRowSorter::SortBy(TIterator first, TIterator last, size_t level) {
  const TNTierSortKey& key = keys_[level];
  std::vector<TEntry<Value>>& entries = Entries<Value>(level);
  entries.clear();
  for (auto it = first; it != last; ++it) {
    const bool null = key.IsNull(*it);
    if constexpr (std::is_same_v<Value, double>) {
      // A null entry carries a dummy value; Compare decides on the null flags before it would read
      // it.
      entries.push_back({null ? 0.0 : key.Number(*it), *it, null});
    } else {
      entries.push_back({null ? std::string_view() : key.Text(*it), *it, null});
    }
  }
  using TEntryType = TEntry<Value>;
  // Descending swaps the arguments, which also puts nulls last.
  if (key.Descending()) {
    std::sort(entries.begin(), entries.end(),
              [](const TEntryType& a, const TEntryType& b) { return Compare(b, a) < 0; });
  } else {
    std::sort(entries.begin(), entries.end(),
              [](const TEntryType& a, const TEntryType& b) { return Compare(a, b) < 0; });
  }
  // The range now holds the row indexes in this level's order.
  for (size_t i = 0; i < entries.size(); ++i) first[static_cast<long>(i)] = entries[i].row;

  // Runs of equal values go to the next level. The entries of this level stay
  // untouched meanwhile: deeper levels use their own buffers.
  const size_t count = entries.size();
  size_t start = 0;
  // Running i up to count closes the last run too: values 1, 1, 2 send rows 0 to 2 to the next
  // level and leave the single row alone.
  for (size_t i = 1; i <= count; ++i) {
    if (i < count && Compare(entries[start], entries[i]) == 0) continue;
    if (i - start > 1) {
      SortRange(first + static_cast<long>(start), first + static_cast<long>(i), level + 1);
    }
    start = i;
  }
}
