// The rewriting of ReplaceRepeatedly as its rule reads, without bounds, to check results
// against: the text kept so far holds no occurrence, so the first occurrence is the first
// to end as characters are taken one by one from the rest; it goes, and its replacement is
// taken again before the rest. Only for a replacement that does not hold the search text
// (the others never end this way). With `foldTextCase`, as ReplaceAllNoCase: the letters
// of the text are matched upper-cased against the upper-cased search, the characters of a
// replacement as they are.
#pragma once
#include <cstdint>
#include <string>

inline std::string RewrittenByRule(const std::string& text, const std::string& search, const std::string& replacement,
                                   int64_t* count = nullptr, bool foldTextCase = false) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  std::string key = search;
  if (foldTextCase)
    for (char& c : key) c = up(c);
  const size_t n = key.size();
  // The rest, last character first, each with its key.
  std::string out, outKeys, rest, restKeys;
  for (size_t i = text.size(); i-- > 0;) {
    rest += text[i];
    restKeys += foldTextCase ? up(text[i]) : text[i];
  }
  const std::string back(replacement.rbegin(), replacement.rend());
  int64_t made = 0;
  while (n > 0 && !rest.empty()) {
    out += rest.back();
    outKeys += restKeys.back();
    rest.pop_back();
    restKeys.pop_back();
    if (outKeys.size() >= n && outKeys.compare(outKeys.size() - n, n, key) == 0) {
      out.resize(out.size() - n);
      outKeys.resize(out.size());
      rest += back;
      restKeys += back;
      ++made;
    }
  }
  if (count) *count = made;
  return n > 0 ? out : text;
}
