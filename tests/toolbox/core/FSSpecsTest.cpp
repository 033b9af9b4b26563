// File references and colon paths: full and relative colon paths resolved to
// references, the swap of '/' and ':' inside names, refused names and other
// volumes, folder creation, the catalogue request by folder ID, and the
// mapping between colon and POSIX paths.
#include "toolbox/core/FSSpecs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/Fixtures.h"
#include "tests/support/PName.h"
#include "toolbox/core/Files.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

using testsupport::PName;

// Exercises file references against a real temporary folder, comparing what the toolbox answers
// with what POSIX calls see there. The fixture names the root volume "Disk" and keeps the folder
// both as a directory ID and as a colon path, so a test can start from either. Most tests make a
// reference through Make and then use it, because the result code and the contents of the
// reference matter separately: a missing file gives an error and still a usable reference.
std::string Name(const FSSpec& fileRef) { return std::string(reinterpret_cast<const char*>(fileRef.name + 1), fileRef.name[0]); }

// The temporary folder as a colon path on the volume "Disk".
class FileSpecsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TBSetRootVolumeName("Disk"));
    dirID = TBDirIDForPath(dir.path().c_str());
    char colon[1024];
    // The added slash makes the colon path end in a colon, so tests can append a name to it
    // directly.
    ASSERT_TRUE(TBColonPathFromPOSIX((dir.path() + "/").c_str(), colon, sizeof colon));
    base = colon;
  }
  // The volume name belongs to the whole process and would otherwise reach later tests.
  void TearDown() override { TBSetRootVolumeName(nullptr); }

  // Without a starting folder both numbers are 0, which selects the default folder for a relative
  // path; a full path names its own volume.
  OSErr Make(const std::string& path, FSSpec* fileRef, long from = 0) {
    return FSMakeFSSpec(from ? kTBRootVRefNum : 0, from, PName(path), fileRef);
  }

  TempDir dir;
  long dirID = 0;
  std::string base;  // "Disk:tmp:tessivar-test-XXXXXX:"
};

TEST_F(FileSpecsTest, AFullColonPathNamesTheFileInItsFolder) {
  WriteFileBytes(dir.file("Run.txt"), "x");
  // The volume name and its colon take five characters. The later substr(4) therefore keeps the
  // colon and replaces only the name.
  EXPECT_EQ(base.substr(0, 5), "Disk:");
  FSSpec fileRef;
  EXPECT_EQ(Make(base + "Run.txt", &fileRef), noErr);
  EXPECT_EQ(fileRef.vRefNum, kTBRootVRefNum);
  EXPECT_EQ(fileRef.parID, dirID);
  EXPECT_EQ(Name(fileRef), "Run.txt");
  // Volume names ignore case, as on the original system.
  EXPECT_EQ(Make("dISK" + base.substr(4) + "Run.txt", &fileRef), noErr);
  EXPECT_EQ(fileRef.parID, dirID);
}

TEST_F(FileSpecsTest, AMissingFileStillGivesAReferenceToCreateItWith) {
  FSSpec fileRef;
  // The error says the file is absent, yet the parent folder and name are filled in, and that is
  // what FSpCreate needs next.
  EXPECT_EQ(Make(base + "new.txt", &fileRef), fnfErr);
  EXPECT_EQ(fileRef.parID, dirID);
  EXPECT_EQ(FSpCreate(&fileRef, FourCC('t', 't', 'x', 't'), FourCC('T', 'E', 'X', 'T'), -2), noErr);
  EXPECT_TRUE(FileExists(dir.file("new.txt")));
  // The same reference now names an existing file, so a second creation is refused.
  EXPECT_EQ(FSpCreate(&fileRef, 0, 0, -2), dupFNErr);
  int16_t refNum = 0;
  EXPECT_EQ(FSpOpenDF(&fileRef, fsRdWrPerm, &refNum), noErr);
  long count = 3;
  EXPECT_EQ(FSWrite(refNum, &count, "abc"), noErr);
  FSClose(refNum);
  EXPECT_EQ(ReadFileBytes(dir.file("new.txt")), "abc");
  EXPECT_EQ(FSpDelete(&fileRef), noErr);
  EXPECT_FALSE(FileExists(dir.file("new.txt")));
}

TEST_F(FileSpecsTest, PathsAreResolvedOrRefusedByTheirForm) {
  mkdir(dir.file("sub").c_str(), 0700);
  WriteFileBytes(dir.file("sub/f"), "");
  WriteFileBytes(dir.file("top"), "");
  // Lets a row start below the temporary folder or expect a parent there.
  long subID = TBDirIDForPath(dir.file("sub").c_str());
  struct Case {
    const char* what;
    std::string path;
    long from;  // the folder relative paths start in
    OSErr result;
    long parID;
    std::string name;
  };
  // The first colon of a relative path only marks it as relative, and each further one in a row
  // goes up a folder. From sub, "::top" is therefore top in the temporary folder, and ":sub::top"
  // enters sub and leaves it again.
  const Case cases[] = {
      {"a name alone is in the starting folder", "top", dirID, noErr, dirID, "top"},
      {"a leading colon is the starting folder", ":top", dirID, noErr, dirID, "top"},
      {"relative through a folder", ":sub:f", dirID, noErr, subID, "f"},
      {"a doubled colon goes up", "::top", subID, noErr, dirID, "top"},
      {"up inside a path", ":sub::top", dirID, noErr, dirID, "top"},
      {"a trailing colon names the folder", base + "sub:", 0, noErr, dirID, "sub"},
      {"relative folder", ":sub:", dirID, noErr, dirID, "sub"},
      {"a missing folder on the way", base + "none:f", 0, fnfErr, 0, ""},
      {"a file used as a folder", base + "top:f", 0, fnfErr, 0, ""},
      {"another volume", "Other:tmp:f", 0, nsvErr, 0, ""},
      {"the name ..", base + "..:f", 0, bdNamErr, 0, ""},
      {"the name .", ":.", dirID, bdNamErr, 0, ""},
      {"above the root", "Disk::f", 0, dirNFErr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FSSpec fileRef;
    EXPECT_EQ(Make(c.path, &fileRef, c.from), c.result);
    // The refused rows carry 0 and an empty name as fillers, which are not compared.
    if (c.result == noErr) {
      EXPECT_EQ(fileRef.parID, c.parID);
      EXPECT_EQ(Name(fileRef), c.name);
    }
  }
}

TEST_F(FileSpecsTest, AReferenceThatCouldNotBeMadeStillAnswersWhy) {
  // Callers that do not look at the result get the reason from the next call.
  struct Case {
    std::string path;
    OSErr result;
  };
  // Without a leading colon the part before the first colon is a volume name, so "+HTML:" fails as
  // an unknown volume rather than as a missing file.
  const Case cases[] = {
      {"Other:f", nsvErr},
      {"+HTML:", nsvErr},
      {base + "none:f", fnfErr},
      {"Disk::f", dirNFErr},
      {":..", bdNamErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FSSpec fileRef;
    // Only the path with a leading colon is relative and needs a starting folder.
    EXPECT_EQ(Make(c.path, &fileRef, c.path[0] == ':' ? dirID : 0), c.result);
    int16_t refNum = 0;
    // The reference itself has to carry the reason, since these calls receive nothing else from
    // the failed one.
    EXPECT_EQ(FSpOpenDF(&fileRef, fsRdPerm, &refNum), c.result);
    EXPECT_EQ(FSpDirCreate(&fileRef, -1, nullptr), c.result);
  }
  // The refused folder creations must not have left anything behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(FileSpecsTest, ASlashInANameIsAColonInThePosixName) {
  FSSpec fileRef;
  // A colon separates folders in one form and a slash in the other, so each is free to appear in
  // names of the other form and the two are exchanged.
  EXPECT_EQ(Make(base + "a/b", &fileRef), fnfErr);
  EXPECT_EQ(Name(fileRef), "a/b");
  ASSERT_EQ(FSpCreate(&fileRef, 0, 0, -2), noErr);
  EXPECT_TRUE(FileExists(dir.file("a:b")));
}

TEST_F(FileSpecsTest, TheVolumeAloneIsTheRootAboveWhichNothingIs) {
  FSSpec fileRef;
  EXPECT_EQ(Make("Disk:", &fileRef), noErr);
  // The root has no real parent folder; a reserved parent ID and the volume's own name stand for
  // it.
  EXPECT_EQ(fileRef.parID, fsRtParID);
  EXPECT_EQ(Name(fileRef), "Disk");
  EXPECT_EQ(FSpDirCreate(&fileRef, -1, nullptr), dupFNErr);
  // Starts at a value other than 0, so the last check proves that the failed open cleared it.
  int16_t refNum = 5;
  EXPECT_EQ(FSpOpenDF(&fileRef, fsRdPerm, &refNum), fnfErr);
  EXPECT_EQ(refNum, 0);
}

TEST_F(FileSpecsTest, TheDefaultFolderIsTheWorkingFolder) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  WriteFileBytes(dir.file("here"), "");
  FSSpec fileRef;
  OSErr err = Make("here", &fileRef);
  // The working folder belongs to the process, so it is restored before the result is checked.
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(err, noErr);
  EXPECT_EQ(fileRef.parID, dirID);
}

TEST_F(FileSpecsTest, FolderCreationGivesTheNewIDAndRefusesAnExistingName) {
  FSSpec fileRef;
  // The trailing colon names a folder, and the reference to a missing one serves to create it.
  ASSERT_EQ(Make(base + "Logs:", &fileRef), fnfErr);
  long created = 0;
  EXPECT_EQ(FSpDirCreate(&fileRef, -1, &created), noErr);
  EXPECT_EQ(created, TBDirIDForPath(dir.file("Logs").c_str()));
  struct stat info;
  ASSERT_EQ(stat(dir.file("Logs").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(FSpDirCreate(&fileRef, -1, nullptr), dupFNErr);
  // Here the parent is missing too. Creation makes one folder only, so it fails instead of filling
  // in the path.
  ASSERT_EQ(Make(base + "no:Logs:", &fileRef), fnfErr);
  EXPECT_EQ(FSpDirCreate(&fileRef, -1, nullptr), fnfErr);
}

TEST_F(FileSpecsTest, CatalogueRequestsNameAFolderAndItsParent) {
  mkdir(dir.file("inner").c_str(), 0700);
  long innerID = TBDirIDForPath(dir.file("inner").c_str());
  Str255 name;
  CInfoPBRec pb = {};
  pb.ioNamePtr = name;
  // With index -1 the request goes by the folder ID alone, and the name buffer is purely output.
  pb.ioFDirIndex = -1;
  pb.ioDrDirID = innerID;
  EXPECT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_EQ(pb.ioResult, noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "inner");
  EXPECT_EQ(pb.ioDrParID, dirID);
  EXPECT_EQ(pb.ioDrDirID, innerID);
  EXPECT_TRUE(pb.ioFlAttrib & kioFlAttribDirMask);

  // The root answers with the volume's name and the reserved parent ID, matching what a reference
  // to "Disk:" holds.
  pb.ioDrDirID = fsRtDirID;
  EXPECT_EQ(PBGetCatInfoSync(&pb), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Disk");
  EXPECT_EQ(pb.ioDrParID, fsRtParID);

  // Two failures are told apart: an ID whose folder has since been removed gives fnfErr, and a
  // number that stands for no folder gives dirNFErr.
  rmdir(dir.file("inner").c_str());
  pb.ioDrDirID = innerID;
  EXPECT_EQ(PBGetCatInfoSync(&pb), fnfErr);
  pb.ioDrDirID = 987654321;
  EXPECT_EQ(PBGetCatInfoSync(&pb), dirNFErr);
  pb.ioDrDirID = dirID;
  // The ID is valid again here, so the refusal can only come from the index.
  pb.ioFDirIndex = 0;
  EXPECT_EQ(PBGetCatInfoSync(&pb), paramErr);
}

TEST_F(FileSpecsTest, PosixAndColonPathsMapBothWays) {
  struct Case {
    const char* posix;
    const char* colon;
  };
  const Case cases[] = {
      {"/", "Disk:"},
      {"/tmp/Run.txt", "Disk:tmp:Run.txt"},
      {"/tmp/Logs/", "Disk:tmp:Logs:"},
      {"/tmp/a:b/c", "Disk:tmp:a/b:c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posix);
    char colon[256], posix[256];
    ASSERT_TRUE(TBColonPathFromPOSIX(c.posix, colon, sizeof colon));
    EXPECT_STREQ(colon, c.colon);
    // The way back starts from the colon path just produced, so each row is a full round trip.
    ASSERT_TRUE(TBPOSIXPathFromColon(colon, posix, sizeof posix));
    EXPECT_STREQ(posix, c.posix);
  }
  char out[256];
  EXPECT_TRUE(TBColonPathFromPOSIX("/tmp/./x/../y", out, sizeof out));
  EXPECT_STREQ(out, "Disk:tmp:y");
  EXPECT_FALSE(TBPOSIXPathFromColon("Other:x", out, sizeof out));
  // "Disk:tmp:Run.txt" needs 16 characters and a terminator; the call must fail rather than give a
  // shortened path.
  EXPECT_FALSE(TBColonPathFromPOSIX("/tmp/Run.txt", out, 10));  // too small for the answer
}

TEST_F(FileSpecsTest, TheVolumeNameIsASettingWithAnEnvironmentFallback) {
  // A name with a colon could not be told from a path. Both refused names leave the earlier
  // setting in force, as the third check shows.
  EXPECT_FALSE(TBSetRootVolumeName("A:B"));
  EXPECT_FALSE(TBSetRootVolumeName(""));
  EXPECT_STREQ(TBRootVolumeName(), "Disk");
  // Dropping the setting lets the environment variable decide, and the built-in name applies when
  // that is unset too.
  TBSetRootVolumeName(nullptr);
  {
    testsupport::ScopedEnv unset("TESSIVAR_VOLUME", nullptr);
    EXPECT_STREQ(TBRootVolumeName(), kTBDefaultVolumeName);
  }
  testsupport::ScopedEnv work("TESSIVAR_VOLUME", "Work");
  // The same process has just answered with the default, so the variable must be looked up afresh
  // and not remembered.
  EXPECT_STREQ(TBRootVolumeName(), "Work");
  FSSpec fileRef;
  EXPECT_EQ(Make("Work:", &fileRef), noErr);
}

TEST_F(FileSpecsTest, AHostNamesADocumentByItsPosixPath) {
  WriteFileBytes(dir.file("photo:1.ppm"), "P6");
  FSSpec fileRef;
  EXPECT_EQ(TBFSSpecForPOSIXPath(dir.file("photo:1.ppm").c_str(), &fileRef), noErr);
  EXPECT_EQ(fileRef.parID, dirID);
  // The name follows the colon form, so the colon in the POSIX name comes back as a slash.
  EXPECT_EQ(Name(fileRef), "photo/1.ppm");
  EXPECT_EQ(TBFSSpecForPOSIXPath(dir.file("gone.ppm").c_str(), &fileRef), fnfErr);
  EXPECT_EQ(Name(fileRef), "gone.ppm");
  // A document needs a name inside a folder, which the root lacks.
  EXPECT_EQ(TBFSSpecForPOSIXPath("/", &fileRef), bdNamErr);
}

}  // namespace
