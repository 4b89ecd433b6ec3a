#include "sfv/verifyahead.h"

#include "sfv/crcsourcepool.h"
#include "sfv/sfvfiles.h"
#include "sfv/sfvformat.h"
#include "support/packedstrings.h"
#include "support/paths.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace {

// One announcement covers this many sets, files or bytes of text at most: enough
// that the hashing threads seldom wait for the next one, little enough that the
// texts kept meanwhile cost next to nothing.
constexpr std::size_t kAheadSets = 128;
constexpr std::size_t kAheadFiles = 4096;
constexpr std::size_t kAheadTextBytes = 4 * 1024 * 1024;

// No more entries than lines, whichever line end the text uses: counted without
// reading the entries, which for a list of millions costs what much of its
// verification does.
std::size_t MostEntries(std::string_view text) {
  const auto ends = [text](char end) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), end));
  };
  return std::max(ends('\n'), ends('\r')) + 1;
}

}  // namespace

TVerifyAhead::TVerifyAhead(TCRCSourcePool& pool, const TExtensionRules& rules, std::size_t count,
                           TPathAt pathAt)
    : pool_(pool), rules_(rules), count_(count), pathAt_(std::move(pathAt)) {}

TVerifyAhead::~TVerifyAhead() {
  if (source_ != nullptr) source_->AnnounceAhead({});
}

bool TVerifyAhead::Load(std::size_t index, const std::string& path, std::string& text,
                        std::string& problem) {
  if (index >= end_) ReadFrom(index);
  if (const auto ahead = texts_.find(index); ahead != texts_.end()) {
    text = std::move(ahead->second);
    texts_.erase(ahead);
    return true;
  }
  // Not read ahead: gone or unreadable then, and it says why now.
  return LoadSFVText(path, text, problem);
}

void TVerifyAhead::ReadFrom(std::size_t index) {
  // Texts of sets that went before their turn came.
  std::erase_if(texts_, [index](const auto& kept) { return kept.first < index; });
  auto names = std::make_shared<TPackedStrings>();
  TCRCSource* source = nullptr;
  std::size_t textBytes = 0;
  std::size_t next = index;
  for (; next < count_ && next - index < kAheadSets; ++next) {
    const std::string path = pathAt_(next);
    if (path.empty()) continue;
    // One announcement serves one source: a set on another disk starts the next.
    TCRCSource& setSource = pool_.SourceFor(path);
    if (source != nullptr && &setSource != source) break;
    std::string text, problem;
    if (const auto kept = texts_.find(next); kept != texts_.end()) {
      text = std::move(kept->second);
      texts_.erase(kept);
    } else if (!LoadSFVText(path, text, problem)) {
      continue;
    }
    if (names->Size() + MostEntries(text) > kAheadFiles ||
        textBytes + text.size() > kAheadTextBytes) {
      // A large set is announced by its own verification, whose names the source
      // then shares instead of holding a copy of its own: it starts the next
      // announcement, or goes without one.
      texts_.emplace(next, std::move(text));
      if (next == index) ++next;
      break;
    }
    source = &setSource;
    bool mine = false;
    // Files an extension rule leaves out are never asked for.
    ReadSFV(text, ExtractFilePath(path), rules_, mine, [&names](const TSFVLine& line) {
      if (line.Readable && line.ActionText.empty()) names->Add(line.Name);
    });
    textBytes += text.size();
    texts_.emplace(next, std::move(text));
  }
  end_ = std::max(next, index + 1);
  if (source_ != nullptr && source_ != source) source_->AnnounceAhead({});
  source_ = source;
  if (source != nullptr) source->AnnounceAhead(std::move(names));
}
