// Rewritings found by fuzzing, read from the cases folder beside the repository (NAME.text,
// NAME.search, NAME.replacement), one call each of ReplaceRepeatedly and ReplaceAllNoCase:
//  - grow-*: the rewriting ends, with a large result that must match the rule exactly;
//  - giveup-*: it cannot end within the limit and must be given up, the text unchanged.
// The results run to 116 MB: the routines are built optimised and without the sanitizers
// here, and the time of each call is printed (a benchmark's figure, not checked; the
// sanitizers' allocator, which the test program still links, adds to it).
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RewriteModel.h"
#include "Utils.h"

namespace {

bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream all;
  all << file.rdbuf();
  data = all.str();
  return true;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The cases' names: grow-* and giveup-* with a text file.
std::vector<std::string> CaseNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  const std::string suffix = ".text";
  while (dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        (StartsWith(file, "grow-") || StartsWith(file, "giveup-")))
      names.push_back(file.substr(0, file.size() - suffix.size()));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(RewriteCases, EndExactOrAreGivenUp) {
  const std::string folder = KV_REWRITER_CASES;
  const std::vector<std::string> names = CaseNames(folder);
  if (names.empty()) {
    GTEST_SKIP() << "no rewriting cases in " << folder;
  }
  for (const std::string& name : names) {
    std::string text, search, replacement;
    ASSERT_TRUE(ReadFile(folder + "/" + name + ".text", text) && ReadFile(folder + "/" + name + ".search", search) &&
                ReadFile(folder + "/" + name + ".replacement", replacement))
        << name;
    const bool ends = StartsWith(name, "grow-");
    for (int noCase = 0; noCase < 2; ++noCase) {
      const char* routine = noCase ? "ReplaceAllNoCase" : "ReplaceRepeatedly";
      int64_t ruleCount = -1;
      const std::string expected = ends ? RewrittenByRule(text, search, replacement, &ruleCount, noCase) : text;
      int count = -2;
      const auto start = std::chrono::steady_clock::now();
      const std::string result = noCase ? ReplaceAllNoCase(text, search, replacement)
                                        : ReplaceRepeatedly(text, search, replacement, TTextMatch(), &count);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::printf("%s: %zu characters, %s: %zu characters; %s %.3f s\n", name.c_str(), text.size(),
                  ends ? "ends" : "given up", expected.size(), routine, took.count());
      EXPECT_TRUE(result == expected) << name << ", " << routine << ": " << result.size() << " characters for "
                                      << expected.size();
      if (!noCase) {
        EXPECT_EQ(count, ruleCount) << name;
      }
    }
  }
}
