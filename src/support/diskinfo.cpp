/*
 * Reads the Linux sysfs rotational flag of a block device, and counts the processors the process
 * may run on. ReadFlag takes the first character that is not white space in the file, with '1'
 * meaning rotational.
 */
#include "support/diskinfo.h"

#include <fstream>

#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool ReadFlag(const std::string& path, bool& value) {
  std::ifstream file(path);
  char c = 0;
  if (!(file >> c)) return false;
  value = c == '1';
  return true;
}

}  // namespace

bool IsOnRotationalDisk(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && IsRotationalDevice(info.st_dev);
}

bool IsRotationalDevice(dev_t device) {
  const std::string block =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  bool rotational = false;
  // A partition has no queue of its own; its disk, one folder up, has.
  if (ReadFlag(block + "/queue/rotational", rotational) ||
      ReadFlag(block + "/../queue/rotational", rotational)) {
    return rotational;
  }
  // A device with no readable flag in either place counts as not rotational.
  return false;
}

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    // The affinity mask can allow fewer processors than are online. When it cannot be read,
    // sysconf is used instead, and the result is never below 1.
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}
