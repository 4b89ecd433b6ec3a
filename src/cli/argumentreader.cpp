/*
 * Walks the argument list one entry at a time and splits each option into a name and an attached
 * value. TakeValue may consume the following entry, which Next then steps past.
 */
#include "cli/argumentreader.h"

#include <charconv>

namespace {
constexpr int kMaxJobs = 256;
}

bool TArgumentReader::Next() {
  while (true) {
    // The first call stays on entry 0; each later call moves on by one.
    if (started_) ++index_;
    started_ = true;
    if (index_ >= arguments_.size()) return false;
    const std::string& argument = arguments_[index_];
    // An entry counts as an option only before "--" and only when it has at least two characters
    // and starts with '-', so "-" alone is a path.
    option_ = !optionsEnded_ && argument.size() >= 2 && argument[0] == '-';
    if (!option_) return true;
    if (argument == "--") {
      optionsEnded_ = true;
      continue;
    }
    name_ = argument;
    value_.reset();
    if (argument.starts_with("--")) {
      if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
        name_ = argument.substr(0, equals);
        value_ = argument.substr(equals + 1);
      }
    } else if (argument.size() > 2) {
      name_ = argument.substr(0, 2);
      value_ = argument.substr(2);
    }
    return true;
  }
}

bool TArgumentReader::TakeValue(std::string& value, std::string& error) {
  if (value_) {
    value = *value_;
    return true;
  }
  if (index_ + 1 >= arguments_.size()) {
    error = name_ + " needs a value";
    return false;
  }
  value = arguments_[++index_];
  return true;
}

bool TArgumentReader::NoValue(std::string& error) const {
  if (!value_) return true;
  error = name_ + " takes no value";
  return false;
}

bool ParseJobCount(const std::string& text, int& jobs, std::string& error) {
  int value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars rejects an empty text or a leading "+", the end check rejects "4x", and an overflow
  // reports an error code.
  if (code != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs) {
    error = "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) + ", not \"" +
            text + "\"";
    return false;
  }
  jobs = value;
  return true;
}
