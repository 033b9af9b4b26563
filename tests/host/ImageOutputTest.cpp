// Writing image files: the output type from the extension, refusal before
// anything is written, atomic replacement, and reading from a pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "host/imageio/ImageIO.h"
#include "tests/host/PnmTestSupport.h"
#include "tests/support/Fixtures.h"

using namespace pnmtest;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Builds a document for writing tests; the host decides whether the size, mode and depth go
// together, and a refusal is recorded without ending the test.
HostDocument MakeDocument(int32_t width, int32_t height, int16_t planes, int16_t mode, int32_t depth) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, planes, mode, depth));
  // Fills bytes, not samples, so at 16 or 32 bits the values are just patterns. The first bytes
  // are 1, 14 and 27, and the tests below spell these out as expected file contents, so a change
  // here must be made there too.
  for (size_t i = 0; i < doc.samples.size(); i++) doc.samples[i] = uint8_t(i * 13 + 1);
  return doc;
}

// Lists hidden names too, so a leftover temporary file shows up whatever it is called. The order
// is whatever the file system gives; callers compare with an empty folder or a single name, where
// it doesn't matter.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

TEST(ImageOutput, RefusesAnOutputThatCannotHoldTheDocumentAndWritesNothing) {
  HostDocument grey = MakeDocument(2, 2, 1, plugInModeGrayScale, 8);
  HostDocument rgb = MakeDocument(2, 2, 3, plugInModeRGBColor, 8);
  HostDocument floats = MakeDocument(2, 2, 1, plugInModeGray32, 32);
  HostDocument cmyk = MakeDocument(2, 2, 4, plugInModeCMYKColor, 8);
  // Each message is a fragment looked for inside the error. The last one stops after "the folder
  // ", so the rest of that line is not checked.
  struct Case {
    const char* name;
    const HostDocument* doc;
    const char* message;
  } cases[] = {
      {"out.ppm", &grey, "a PPM file holds RGB images, and this one is greyscale (use .pgm or .pnm)"},
      {"out.pgm", &rgb, "a PGM file holds greyscale images, and this one is RGB (use .ppm or .pnm)"},
      {"out.pnm", &floats, "PNM files hold 8 or 16 bits per sample, not 32"},
      {"out.pnm", &cmyk, "a PNM file holds greyscale or RGB images"},
      {"out.bmp", &grey, "unknown output type '.bmp' (use .png, .tif, .tiff, .jpg, .jpeg, .pgm, .ppm, .pnm, .pam)"},
      {"out", &grey, "unknown output type (no extension)"},
      {"missing/out.pgm", &grey, "the folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that an entry found at the end can only come from that case.
    TempDir dir;
    std::string path = dir.file(c.name);
    std::string error;
    EXPECT_FALSE(CheckImageOutput(path, *c.doc, &error));
    // With a start position of 0, rfind can match only at the beginning, so this asks that the
    // error open with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The write is tried although the check has already said no: WriteImageFile has to refuse by
    // itself, not rely on the caller having asked first.
    EXPECT_FALSE(WriteImageFile(path, *c.doc, &error));
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
  }

  TempDir dir;
  // The extension and the greyscale document fit each other, so the folder standing at that path
  // is the only thing left to refuse.
  std::filesystem::create_directory(dir.file("taken.pgm"));
  std::string error;
  EXPECT_FALSE(WriteImageFile(dir.file("taken.pgm"), grey, &error));
  EXPECT_EQ(error, dir.file("taken.pgm") + ": is a folder");
}

TEST(ImageOutput, ThePnmExtensionTakesGreyOrRgbAndCaseDoesNotMatter) {
  TempDir dir;
  std::string error;
  // Three grey pixels and one RGB pixel both come to the bytes 1, 14, 27. The two .pnm files
  // therefore differ only in their headers, which shows that P5 or P6 is chosen from the document
  // and not from the extension.
  HostDocument grey = MakeDocument(3, 1, 1, plugInModeGrayScale, 8);
  HostDocument rgb = MakeDocument(1, 1, 3, plugInModeRGBColor, 8);
  ASSERT_TRUE(WriteImageFile(dir.file("a.pnm"), grey, &error)) << error;
  ASSERT_TRUE(WriteImageFile(dir.file("b.PNM"), rgb, &error)) << error;
  ASSERT_TRUE(WriteImageFile(dir.file("c.PGM"), grey, &error)) << error;
  EXPECT_EQ(ReadFileBytes(dir.file("a.pnm")), Pnm("P5", 3, 1, 255, Bytes({1, 14, 27})));
  EXPECT_EQ(ReadFileBytes(dir.file("b.PNM")), Pnm("P6", 1, 1, 255, Bytes({1, 14, 27})));
  EXPECT_EQ(ReadFileBytes(dir.file("c.PGM")), ReadFileBytes(dir.file("a.pnm")));
}

TEST(ImageOutput, ReplacesAnExistingFileWholeWithOrdinaryPermissions) {
  TempDir dir;
  std::string path = dir.file("out.pgm");
  // Much longer than the new file, so writing over it in place without shortening it would leave a
  // tail of x behind.
  WriteFileBytes(path, std::string(5000, 'x'));
  // The mask belongs to the whole process and differs between machines. Setting it to 022 makes
  // the expected permissions definite: 0666 without 022 is 0644.
  mode_t oldMask = umask(022);
  HostDocument doc = MakeDocument(2, 1, 1, plugInModeGrayScale, 8);
  std::string error;
  // The result is kept and checked after the mask is put back, because a failing ASSERT returns
  // from the test at once.
  bool written = WriteImageFile(path, doc, &error);
  umask(oldMask);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ReadFileBytes(path), Pnm("P5", 2, 1, 255, Bytes({1, 14})));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A file that kept the owner-only 0600 that mkstemp gives would fail here.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out.pgm"});
}

TEST(ImageOutput, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  std::string path = dir.file("out.pgm");
  WriteFileBytes(path, "old contents");
  // 200 x 200 grey pixels are 40000 bytes, far above the limit of 1000 set below, so the write
  // can't finish.
  HostDocument doc = MakeDocument(200, 200, 1, plugInModeGrayScale, 8);

  // The file size limit makes the write fail part of the way through, as a
  // full disk would.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Copied so that the hard limit stays as it is. Only the soft limit goes down, and an ordinary
  // user may raise that again afterwards.
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  // By default SIGXFSZ ends the process. While it is ignored, the write call returns the error
  // EFBIG instead, which is the "File too large" expected below.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  bool written = WriteImageFile(path, doc, &error);
  // Restored before anything is checked: the limit holds for every file this process writes, a
  // test log included.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find(path + ": writing failed: File too large"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"out.pgm"});
}

TEST(ImageOutput, SameFileIsSeenThroughLinks) {
  TempDir dir;
  WriteFileBytes(dir.file("a.pgm"), "a");
  WriteFileBytes(dir.file("b.pgm"), "b");
  std::filesystem::create_symlink(dir.file("a.pgm"), dir.file("soft.pgm"));
  std::filesystem::create_hard_link(dir.file("a.pgm"), dir.file("hard.pgm"));
  EXPECT_TRUE(IsSameFile(dir.file("a.pgm"), dir.file("a.pgm")));
  EXPECT_TRUE(IsSameFile(dir.file("a.pgm"), dir.file("soft.pgm")));
  // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
  // would miss it; the files themselves have to be compared. The extra "/./" also rules out
  // comparing the text.
  EXPECT_TRUE(IsSameFile(dir.file("a.pgm"), dir.path() + "/./hard.pgm"));
  EXPECT_FALSE(IsSameFile(dir.file("a.pgm"), dir.file("b.pgm")));
  // new.pgm doesn't exist, and a path without a file counts as a different file.
  EXPECT_FALSE(IsSameFile(dir.file("a.pgm"), dir.file("new.pgm")));
}

TEST(ImageInput, APipeIsReadWhole) {
  TempDir dir;
  std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // 180000 bytes, more than the 64 KiB a Linux pipe holds by default, so the reader has to keep
  // reading while the writer is still busy.
  std::string data = Ramp(300 * 200 * 3);
  // Opening a pipe for writing waits for a reader, so writing on the test's own thread would hang
  // before the read began.
  std::thread writer([&] { WriteFileBytes(fifo, Pnm("P6", 300, 200, 255, data)); });
  HostDocument doc;
  std::string error;
  // The read must come before the join, since the writer ends only once its data is taken. Its
  // result is checked after the join, because leaving the test with a thread still joinable ends
  // the program.
  bool read = ReadImageFile(fifo, &doc, &error);
  writer.join();
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(doc.width, 300);
  EXPECT_EQ(std::string(doc.samples.begin(), doc.samples.end()), data);
}

// A pipe is measured like a file: a header that claims more pixels than
// follow is refused before the memory it claims is asked for.
TEST(ImageInput, APipeThatIsCutShortIsRefusedByItsLength) {
  TempDir dir;
  std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The header claims 30000 x 20000 x 3 = 1800000000 bytes and ten follow; both numbers appear in
  // the expected message.
  std::thread writer([&] { WriteFileBytes(fifo, Pnm("P6", 30000, 20000, 255, "ten bytes!")); });
  HostDocument doc;
  std::string error;
  bool read = ReadImageFile(fifo, &doc, &error);
  writer.join();
  EXPECT_FALSE(read);
  EXPECT_NE(error.find("the pixel data is cut short (10 bytes of 1800000000)"), std::string::npos) << error;
  EXPECT_TRUE(doc.samples.empty());
}
