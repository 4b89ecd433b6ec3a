/*
 * Picks the CRC source for each SFV. The thread count is the pool's fixed jobs, else one on a
 * rotational device and the processor count otherwise, cached per folder and per device. One
 * TParallelCRCSource is kept per thread count.
 */
#include "sfv/crcsourcepool.h"

#include "support/diskinfo.h"
#include "support/paths.h"

#include <sys/stat.h>

int HashingThreadsFor(const std::string& folder) {
  return IsOnRotationalDisk(folder.empty() ? "." : folder) ? 1 : UsableProcessorCount();
}

TCRCSourcePool::TCRCSourcePool(int jobs, std::atomic<std::uint64_t>* bytes)
    : jobs_(jobs), bytes_(bytes) {}

TCRCSourcePool::~TCRCSourcePool() = default;

int TCRCSourcePool::ThreadsFor(const std::string& folder) {
  struct stat info {};
  // A folder that cannot be stat'ed is not cached by device; HashingThreadsFor then decides by its
  // path.
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return HashingThreadsFor(folder);
  auto known = threadsByDevice_.find(info.st_dev);
  if (known == threadsByDevice_.end()) {
    if (processors_ == 0) processors_ = UsableProcessorCount();
    known = threadsByDevice_.emplace(info.st_dev, IsRotationalDevice(info.st_dev) ? 1 : processors_)
                .first;
  }
  return known->second;
}

TCRCSource& TCRCSourcePool::SourceFor(const std::string& sfvPath) {
  int jobs = jobs_;
  if (jobs <= 0) {
    const std::string folder = ExtractFilePath(sfvPath);
    auto known = threadsByFolder_.find(folder);
    if (known == threadsByFolder_.end())
      known = threadsByFolder_.emplace(folder, ThreadsFor(folder)).first;
    jobs = known->second;
  }
  // Keyed by count: two folders on different non-rotational devices both get processors_ threads
  // and so share one source.
  std::unique_ptr<TParallelCRCSource>& source = sources_[jobs];
  if (!source) source = std::make_unique<TParallelCRCSource>(jobs, bytes_);
  return *source;
}
