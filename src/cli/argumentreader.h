#pragma once

#include <optional>
#include <string>
#include <vector>

// Reads command-line arguments the way the Checkwell programs take them: an option
// that takes a value accepts it as the next argument or after "=", a short form
// also directly attached ("-j4"); "--" ends the options; "-" alone is a path.
class TArgumentReader {
 public:
  explicit TArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Moves to the next argument; false when there is none.
  bool Next();
  bool IsOption() const { return option_; }
  // The argument as given, and an option's name without the value given with it.
  const std::string& Argument() const { return arguments_[index_]; }
  const std::string& Name() const { return name_; }
  // The option's value: the one given with it, else the next argument. False, with
  // the reason in error, when there is none.
  bool TakeValue(std::string& value, std::string& error);
  // For an option that takes no value: false, with the reason in error, when one
  // was given all the same ("--help=x").
  bool NoValue(std::string& error) const;

 private:
  const std::vector<std::string>& arguments_;
  std::size_t index_ = 0;
  bool started_ = false;
  bool optionsEnded_ = false;
  bool option_ = false;
  std::string name_;
  std::optional<std::string> value_;
};

// The value of --jobs: a whole number from 1 to 256.
bool ParseJobCount(const std::string& text, int& jobs, std::string& error);
