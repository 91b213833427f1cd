/*
 * Checks TFolderNames, a listing of one folder's direct entries matched without regard to ASCII
 * case. Reset names the folder and Add fills it. KindOf then answers File, Folder or Absent for
 * plain names in that folder, and Unknown for anything it cannot vouch for. Note and Forget keep
 * the listing in step with files made or removed since. FactsOf hands back the listed size and
 * write time only for files that came from the listing itself.
 */
#include "FolderNames.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderListing, AnswersOnlyForPlainNamesDirectlyInItsFolder) {
  TFolderNames names;
  EXPECT_EQ(names.KindOf("C:\\T\\a.txt"), TFolderNames::Unknown);  // nothing listed yet
  names.Reset("C:\\Target");
  names.Add("ReadMe.TXT", false);
  names.Add("Data", true);
  names.Add("FILE~1.DAT", false);
  // Note matches the folder without regard to case, so the upper-cased path still adds new.bin as
  // a File. The note under C:\Other lies outside the folder and leaves that path Unknown.
  names.Note("C:\\TARGET\\new.bin");
  names.Note("C:\\Other\\elsewhere.bin");
  names.Add("gone.txt", false);
  // Forget also ignores case and turns the listed gone.txt into Absent rather than Unknown.
  names.Forget("c:\\target\\GONE.TXT");
  const struct {
    const char* path;
    TFolderNames::Kind kind;
  } rows[] = {{"C:\\Target\\readme.txt", TFolderNames::File},
              {"c:\\target\\README.txt", TFolderNames::File},
              {"C:\\Target\\data", TFolderNames::Folder},
              {"C:\\Target\\new.bin", TFolderNames::File},
              {"C:\\Target\\gone.txt", TFolderNames::Absent},
              {"C:\\Target\\missing.txt", TFolderNames::Absent},
              {"C:\\Other\\elsewhere.bin", TFolderNames::Unknown},
              {"C:\\Target\\Data\\inner.txt", TFolderNames::Unknown},
              {"C:\\TargetX\\readme.txt", TFolderNames::Unknown},
              {"C:\\Target\\FILE~1.DAT", TFolderNames::Unknown},   // a short name may match another
              {"C:\\Target\\readme.txt.", TFolderNames::Unknown},  // trailing dots and blanks are dropped
              {"C:\\Target\\readme.txt ", TFolderNames::Unknown},
              {"C:\\Target\\\xC4pfel.txt", TFolderNames::Unknown},  // case beyond ASCII
              {"C:\\Target\\", TFolderNames::Unknown}};
  // A plain name missing from the listing counts as Absent. Nested paths, look-alike prefixes such
  // as TargetX and the bare folder path stay Unknown.
  for (const auto& r : rows) EXPECT_EQ(names.KindOf(r.path), r.kind) << r.path;
}

TEST(FolderListing, GivesTheSizeAndDateOnlyOfTheFilesItListed) {
  TFolderNames names;
  names.Reset("C:\\Package");
  // The size needs more than 32 bits, so a narrower field would fail the check below.
  names.Add("Big.dat._z", false, 5000000000ull, 132000000000000000ull);
  names.Add("Sub", true, 0, 7);
  names.Add("made.txt", false, 3, 4);
  names.Note("C:\\Package\\made.txt");  // made since: the listing's facts no longer hold
  uint64_t size = 1, written = 1;
  // Both outputs start at 1, so a match must overwrite them. The query's case differs from the
  // listed name.
  EXPECT_TRUE(names.FactsOf("c:\\package\\BIG.DAT._Z", size, written));
  EXPECT_EQ(size, 5000000000ull);
  EXPECT_EQ(written, 132000000000000000ull);
  // A folder, a noted file, an unlisted name and another folder all give false.
  for (const char* path : {"C:\\Package\\Sub", "C:\\Package\\made.txt", "C:\\Package\\missing.dat",
                           "C:\\Other\\Big.dat._z"})
    EXPECT_FALSE(names.FactsOf(path, size, written)) << path;
}

}  // namespace
