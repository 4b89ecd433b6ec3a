/*
 * Byte-string helpers whose case-insensitive forms fold only ASCII letters. CompareTextASCII
 * underlies SameTextASCII and StartsText. NextToken marks the end of its input with a sentinel
 * left in rest, and LongestToken loops on it. HexToInt relies on 32-bit unsigned wraparound.
 */
#include "support/strings.h"

#include <algorithm>

std::string UpperCaseASCII(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseASCII(c);
  return result;
}

std::string LowerCaseASCII(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerCaseASCII(c);
  return result;
}

int CompareTextASCII(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compare as unsigned bytes so that names with high bytes sort after ASCII.
    const auto x = static_cast<unsigned char>(UpperCaseASCII(a[i]));
    const auto y = static_cast<unsigned char>(UpperCaseASCII(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Once the common prefix matches, the shorter string sorts first: "ab" comes before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool SameTextASCII(std::string_view a, std::string_view b) {
  // Folding keeps the length, so equal sizes and a zero compare mean equal text.
  return a.size() == b.size() && CompareTextASCII(a, b) == 0;
}

bool StartsText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextASCII(text.substr(0, prefix.size()), prefix);
}

bool NextToken(std::string& rest, std::string_view delimiter, std::string& token) {
  // The sentinel tells "last token already taken" apart from an empty rest, which still yields one
  // empty token.
  if (rest == kEndOfTokens) {
    rest.clear();
    return false;
  }
  // An empty delimiter never matches, so the whole rest becomes one token.
  const std::size_t at = delimiter.empty() ? std::string::npos : rest.find(delimiter);
  if (at == std::string::npos) {
    token = rest;
    rest = kEndOfTokens;
  } else {
    token = rest.substr(0, at);
    // The delimiter is erased too: rest "a|b" with "|" gives token "a" and leaves rest "b".
    rest.erase(0, at + delimiter.size());
  }
  return true;
}

std::string LongestToken(std::string_view text, std::string_view delimiter) {
  std::string rest(text);
  std::string token;
  std::string longest;
  bool first = true;
  while (NextToken(rest, delimiter, token)) {
    // The first token always goes in, even when empty. Later ones must be strictly longer, so
    // "ab|cd|e" gives "ab".
    if (first || token.size() > longest.size()) longest = token;
    first = false;
  }
  return longest;
}

std::size_t LastCharPos(char c, std::string_view text) {
  const std::size_t at = text.rfind(c);
  // The result is 1-based: '/' in "a/b/c" gives 4.
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string RightChars(std::string_view text, long long n) {
  if (n <= 0) return {};
  const auto count = static_cast<std::size_t>(n);
  return std::string(count >= text.size() ? text : text.substr(text.size() - count));
}

std::size_t CountOccurrences(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

bool ContainsAnyChar(std::string_view chars, std::string_view text) {
  return !chars.empty() && text.find_first_of(chars) != std::string_view::npos;
}

std::int32_t HexToInt(std::string_view text) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // Unsigned arithmetic wraps by definition; the power becomes 0 past the
  // eighth digit, which is exactly the "higher bits are dropped" rule.
  std::uint32_t sum = 0;
  std::uint32_t power = 1;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const std::size_t at = kDigits.find(UpperCaseASCII(*it));
    // A non-hex byte gives 0xFFFFFFFF, so adding digit * power subtracts power modulo 2^32. For
    // "1G": G adds -1, 1 adds 16, and the result is 15.
    const std::uint32_t digit = at == std::string_view::npos ? static_cast<std::uint32_t>(-1)
                                                             : static_cast<std::uint32_t>(at);
    sum += digit * power;
    // After eight digits power reaches 16^8 = 2^32, which wraps to 0.
    power *= 16u;
  }
  return static_cast<std::int32_t>(sum);
}
