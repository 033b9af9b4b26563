// The host's side of the row exchange, driven directly: any rectangle and
// plane range goes out in buffers of the host's own and comes back into the
// working copy only, where it was handed out from.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "host/Host.h"
#include "tests/support/Fixtures.h"
#include "toolbox/core/Files.h"

namespace {

// Sample (x, y, plane) of the test document: distinct for every position.
uint8_t SampleAt(int32_t x, int32_t y, int32_t plane) { return uint8_t(100 * plane + 10 * y + x); }

// Samples lie interleaved by pixel, row after row, at (y * width + x) * planes + p. SampleAt wraps
// to 8 bits, so the values stay distinct only for small documents: in a 4 x 3 one with 4 planes,
// the last sample of plane 3 is 323, stored as 67, which no other plane there uses.
HostDocument MakeDocument(int32_t width, int32_t height, int16_t planes) {
  HostDocument doc;
  EXPECT_TRUE(HostInitDocument(&doc, width, height, planes, plugInModeMultichannel, 8));
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++)
      for (int32_t p = 0; p < planes; p++) doc.samples[(size_t(y) * width + x) * planes + p] = SampleAt(x, y, p);
  return doc;
}

// Closes the session when the scope ends, so an ASSERT that returns early still closes it. Declare
// it after the document, options and hooks: destructors run in reverse order, and the session then
// goes before what it was opened on.
struct SessionCloser {
  HostSession* session;
  ~SessionCloser() { HostCloseSession(session); }
};

// The error starts at 1 so that the check for noErr also proves that HostOpenSession set it. The
// caller has to close the session it gets.
HostSession* Open(const HostDocument& doc, const HostRunOptions& options) {
  OSErr error = 1;
  HostSession* s = HostOpenSession(nullptr, &doc, &options, &error);
  EXPECT_EQ(error, noErr);
  return s;
}

// Only fills in the record; nothing moves until HostExchangeRows is called. A Rect is top, left,
// bottom, right with the last two exclusive, while the high plane is inclusive, so planes 2 to 3
// are two planes. The mask rectangle is left as it was.
void Request(FilterRecord* fr, Rect in, int16_t inLo, int16_t inHi, Rect out, int16_t outLo, int16_t outHi) {
  fr->inRect = in;
  fr->inLoPlane = inLo;
  fr->inHiPlane = inHi;
  fr->outRect = out;
  fr->outLoPlane = outLo;
  fr->outHiPlane = outHi;
}

}  // namespace

TEST(RowExchange, HandsOutAnyRectangleAndPlaneRangePackedByPixel) {
  HostDocument doc = MakeDocument(4, 3, 4);
  HostRunOptions options;
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);

  // Input and output differ on purpose: rows 1 and 2, columns 1 and 2 of planes 1 and 2 make 8
  // input samples, and rows 0 and 1, columns 2 and 3 of four planes make 16 output samples.
  Request(fr, Rect{1, 1, 3, 3}, 1, 2, Rect{0, 2, 2, 4}, 0, 3);
  ASSERT_EQ(HostExchangeRows(s), noErr);
  ASSERT_NE(fr->inData, nullptr);
  ASSERT_NE(fr->outData, nullptr);
  const uint8_t* in = static_cast<const uint8_t*>(fr->inData);
  const uint8_t* out = static_cast<const uint8_t*>(fr->outData);
  // The index runs on across pixels and rows without a gap, so padding between rows would fail the
  // comparison as surely as a wrong sample.
  size_t i = 0;
  for (int32_t y = 1; y < 3; y++)
    for (int32_t x = 1; x < 3; x++)
      for (int32_t p = 1; p <= 2; p++, i++) ASSERT_EQ(in[i], SampleAt(x, y, p)) << x << "," << y << "," << p;
  i = 0;
  for (int32_t y = 0; y < 2; y++)
    for (int32_t x = 2; x < 4; x++)
      for (int32_t p = 0; p < 4; p++, i++) ASSERT_EQ(out[i], SampleAt(x, y, p)) << x << "," << y << "," << p;
}

TEST(RowExchange, OutputGoesBackWhereItCameFromAndOnlyIntoTheResult) {
  HostDocument doc = MakeDocument(4, 3, 4);
  const std::vector<uint8_t> original = doc.samples;
  HostRunOptions options;
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);

  // Row 1, columns 1..2, planes 2..3.
  Request(fr, Rect{1, 1, 2, 3}, 2, 3, Rect{1, 1, 2, 3}, 2, 3);
  ASSERT_EQ(HostExchangeRows(s), noErr);
  // The filter rewrites its input in place; that must not reach the document.
  std::memset(fr->inData, 0xEE, 4);
  // One row of two pixels with two planes: 201 and 202 are planes 2 and 3 of column 1, and 203 and
  // 204 those of column 2.
  const uint8_t written[] = {201, 202, 203, 204};
  std::memcpy(fr->outData, written, sizeof written);

  // The next request moves on; the previous output is taken first.
  Request(fr, Rect{2, 0, 3, 4}, 0, 3, Rect{2, 0, 3, 4}, 0, 3);
  ASSERT_EQ(HostExchangeRows(s), noErr);
  // The written samples have been taken by now, yet the document still holds its old ones, because
  // results reach it through HostTakeResult.
  EXPECT_EQ(doc.samples, original);
  // Output left alone comes back as the document had it.
  Request(fr, Rect{}, 0, 0, Rect{}, 0, 0);
  // Empty rectangles ask for no new buffers, but the call is still needed: it takes back the
  // output of the request before it.
  ASSERT_EQ(HostExchangeRows(s), noErr);
  EXPECT_EQ(fr->inData, nullptr);
  EXPECT_EQ(fr->outData, nullptr);

  HostTakeResult(s, &doc);
  std::vector<uint8_t> expected = original;
  // Column 1 of row 1, plane 2 is sample (1 * 4 + 1) * 4 + 2 = 22; the other three written samples
  // are 23, 26 and 27. The rest must equal the original, including the bytes overwritten in the
  // input buffer.
  expected[(1 * 4 + 1) * 4 + 2] = 201;
  expected[(1 * 4 + 1) * 4 + 3] = 202;
  expected[(1 * 4 + 2) * 4 + 2] = 203;
  expected[(1 * 4 + 2) * 4 + 3] = 204;
  EXPECT_EQ(doc.samples, expected);
}

TEST(RowExchange, SixteenBitSamplesTravelWhole) {
  HostDocument doc;
  ASSERT_TRUE(HostInitDocument(&doc, 3, 1, 2, plugInModeDeepMultichannel, 16));
  // Three pixels of two planes each. Plane 1 holds 32768, 40000 and 12345, so the request for
  // columns 1 and 2 must give the last two. 40000 also shows that values above 32768 are handed
  // out unchanged.
  const uint16_t values[] = {1, 32768, 300, 40000, 7, 12345};
  std::memcpy(doc.samples.data(), values, sizeof values);
  HostRunOptions options;
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);

  Request(fr, Rect{0, 1, 1, 3}, 1, 1, Rect{0, 0, 1, 3}, 0, 1);
  ASSERT_EQ(HostExchangeRows(s), noErr);
  uint16_t in[2];
  std::memcpy(in, fr->inData, sizeof in);
  EXPECT_EQ(in[0], 40000);
  EXPECT_EQ(in[1], 12345);
  uint16_t out[6] = {9, 8, 7, 6, 5, 4};
  // Replaces both planes of the whole row, so the final comparison covers the complete sample
  // buffer.
  std::memcpy(fr->outData, out, sizeof out);
  Request(fr, Rect{}, 0, 0, Rect{}, 0, 0);
  ASSERT_EQ(HostExchangeRows(s), noErr);
  HostTakeResult(s, &doc);
  EXPECT_EQ(std::memcmp(doc.samples.data(), out, sizeof out), 0);
}

TEST(RowExchange, TheSelectionComesAsOneBytePerPixelOnlyWhenThereIsOne) {
  HostDocument doc = MakeDocument(3, 2, 1);
  HostRunOptions options;
  {
    // The inner scope closes this session before the document gets its selection; the second
    // session is then opened on the changed document.
    HostSession* s = Open(doc, options);
    SessionCloser closer{s};
    FilterRecord* fr = HostSessionRecord(s);
    EXPECT_FALSE(fr->haveMask);
    // A filter that claims a selection anyway gets none.
    fr->haveMask = true;
    fr->maskRect = Rect{0, 0, 1, 3};
    ASSERT_EQ(HostExchangeRows(s), noErr);
    EXPECT_EQ(fr->maskData, nullptr);
  }
  // One byte per pixel in rows of 3, so row 1 is 30, 40, 255 and its columns 1 and 2 are the 40
  // and 255 expected below.
  doc.selection = {0, 10, 20, 30, 40, 255};
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);
  EXPECT_TRUE(fr->haveMask);
  fr->maskRect = Rect{1, 1, 2, 3};
  ASSERT_EQ(HostExchangeRows(s), noErr);
  ASSERT_NE(fr->maskData, nullptr);
  EXPECT_EQ(static_cast<const uint8_t*>(fr->maskData)[0], 40);
  EXPECT_EQ(static_cast<const uint8_t*>(fr->maskData)[1], 255);
}

// Each case breaks one rule and leaves the other rectangles empty, so the refusal can be put down
// to that rule. With two planes, for example, a high plane of 2 is one too many.
TEST(RowExchange, RefusesRequestsOutsideTheDocument) {
  struct Case {
    const char* what;
    Rect in;
    int16_t lo, hi;
    Rect out;
    Rect mask;
  } cases[] = {
      {"in past the right edge", {0, 0, 1, 5}, 0, 1, {}, {}},  {"in above the top", {-1, 0, 1, 2}, 0, 1, {}, {}},
      {"in below the bottom", {2, 0, 4, 2}, 0, 1, {}, {}},     {"plane past the last", {0, 0, 1, 2}, 0, 2, {}, {}},
      {"negative plane", {0, 0, 1, 2}, -1, 1, {}, {}},         {"planes reversed", {0, 0, 1, 2}, 1, 0, {}, {}},
      {"out past the right edge", {}, 0, 1, {0, 3, 1, 5}, {}}, {"mask below the bottom", {}, 0, 1, {}, {0, 0, 4, 1}},
  };
  HostDocument doc = MakeDocument(4, 3, 2);
  // 4 x 3 pixels need 12 bytes. With a selection present, the mask case tests its rectangle and
  // not the lack of a selection.
  doc.selection.assign(12, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRunOptions options;
    // A new session for every case keeps one refused request from affecting the next.
    HostSession* s = Open(doc, options);
    SessionCloser closer{s};
    FilterRecord* fr = HostSessionRecord(s);
    Request(fr, c.in, c.lo, c.hi, c.out, c.lo, c.hi);
    fr->maskRect = c.mask;
    EXPECT_EQ(HostExchangeRows(s), paramErr);
  }
}

TEST(HostSessionRecord, IsFilledFromTheDocument) {
  testsupport::TempDir dir;
  HostDocument doc = MakeDocument(5, 4, 2);
  // The plug-in names only files that exist; a document from a file that has
  // gone is an unsaved one.
  doc.filePath = dir.file("some:image.pgm");
  HostRunOptions gone;
  HostSession* unsaved = Open(doc, gone);
  // An unsaved document still has its documentInfo; only the fileSpec inside is null.
  ASSERT_NE(HostSessionRecord(unsaved)->documentInfo, nullptr);
  EXPECT_EQ(HostSessionRecord(unsaved)->documentInfo->fileSpec, nullptr);
  HostCloseSession(unsaved);
  // A header without pixels is enough here, since the session takes its samples from the document
  // in memory.
  testsupport::WriteFileBytes(doc.filePath, "P5\n5 4\n255\n");
  HostRunOptions options;
  // Turning this option off is what makes advanceState null in the record checked below.
  options.useAdvanceState = false;
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);
  EXPECT_EQ(fr->filterRect.top, 0);
  EXPECT_EQ(fr->filterRect.left, 0);
  EXPECT_EQ(fr->filterRect.bottom, 4);
  EXPECT_EQ(fr->filterRect.right, 5);
  EXPECT_EQ(fr->planes, 2);
  EXPECT_EQ(fr->imageMode, plugInModeMultichannel);
  EXPECT_EQ(fr->depth, 8);
  EXPECT_FALSE(fr->haveMask);
  EXPECT_EQ(fr->parameters, nullptr);
  EXPECT_EQ(fr->advanceState, nullptr);
  EXPECT_NE(fr->progressProc, nullptr);
  EXPECT_NE(fr->abortProc, nullptr);
  EXPECT_NE(fr->processEvent, nullptr);

  // The document's file, named as the plug-in names files.
  ASSERT_NE(fr->documentInfo, nullptr);
  ASSERT_NE(fr->documentInfo->fileSpec, nullptr);
  const FSSpec* fileRef = fr->documentInfo->fileSpec;
  // The name is a Pascal string: its first byte is the length and the text follows. The colon in
  // the file's name shows as a slash, because a colon separates folders in classic Mac paths.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileRef->name + 1), fileRef->name[0]), "some/image.pgm");
  char folder[1024];
  // The folder is given as an ID, so it has to be turned back into a path before it can be
  // compared.
  ASSERT_TRUE(TBPathForDirID(fileRef->parID, folder, sizeof folder));
  EXPECT_EQ(std::string(folder), dir.path());
}

TEST(HostSessionRecord, RefusesAFilterRectangleOutsideTheDocument) {
  HostDocument doc = MakeDocument(5, 4, 1);
  struct Case {
    const char* what;
    Rect rect;
  } cases[] = {{"past the right", {0, 0, 4, 6}}, {"empty", {1, 1, 1, 3}}, {"negative", {-1, 0, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRunOptions options;
    options.hasFilterRect = true;
    options.filterRect = c.rect;
    // Starts as noErr, so paramErr can only come from the refused call.
    OSErr error = noErr;
    EXPECT_EQ(HostOpenSession(nullptr, &doc, &options, &error), nullptr);
    EXPECT_EQ(error, paramErr);
  }
  HostRunOptions inside;
  inside.hasFilterRect = true;
  // The right edge of 5 equals the document's width and is accepted, because right and bottom are
  // exclusive.
  inside.filterRect = Rect{1, 2, 3, 5};
  HostSession* s = Open(doc, inside);
  SessionCloser closer{s};
  EXPECT_EQ(HostSessionRecord(s)->filterRect.left, 2);
  EXPECT_EQ(HostSessionRecord(s)->filterRect.bottom, 3);
}

TEST(HostCallbacks, AnswerAsTheHooksAndCtrlCSay) {
  HostDocument doc = MakeDocument(3, 2, 1);
  HostRunHooks hooks;
  std::vector<std::pair<int32_t, int32_t>> progress;
  hooks.onProgress = [&](int32_t done, int32_t total) { progress.emplace_back(done, total); };
  // Calls count from 1: the first two abortProc calls say no, and the third and later ones say
  // yes. The advanceState failure below is set for call 2 in the same way.
  hooks.abortFromCall = 3;
  hooks.failAdvanceAtCall = 2;
  hooks.failAdvanceCode = -34;
  HostRunOptions options;
  options.hooks = &hooks;
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);

  EXPECT_FALSE(fr->abortProc());
  EXPECT_FALSE(fr->abortProc());
  EXPECT_TRUE(fr->abortProc());
  EXPECT_TRUE(fr->abortProc());
  EXPECT_EQ(fr->advanceState(), noErr);
  EXPECT_EQ(fr->advanceState(), -34);
  fr->progressProc(1, 6);
  fr->progressProc(5, 6);
  EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{1, 6}, {5, 6}}));
  const HostRunCounts* counts = HostSessionCounts(s);
  // Calls that answered with an abort or a failure are counted too: four abort calls, of which two
  // said yes, and two advance calls, of which one failed.
  EXPECT_EQ(counts->abortCalls, 4);
  EXPECT_EQ(counts->advanceCalls, 2);
  EXPECT_EQ(counts->progressCalls, 2);
}

TEST(HostCallbacks, ACtrlCIsReportedAsACancelWhileTheHandlerIsInstalled) {
  HostDocument doc = MakeDocument(3, 2, 1);
  HostRunOptions options;
  HostSession* s = Open(doc, options);
  SessionCloser closer{s};
  FilterRecord* fr = HostSessionRecord(s);

  HostInstallInterruptHandler();
  EXPECT_FALSE(fr->abortProc());
  EXPECT_EQ(fr->advanceState(), noErr);
  // The signal is handled before raise returns, so the checks below need no waiting. Without the
  // handler installed, the default action would end the test program.
  raise(SIGINT);
  EXPECT_TRUE(HostInterrupted());
  EXPECT_TRUE(fr->abortProc());
  EXPECT_EQ(fr->advanceState(), userCanceledErr);
  HostRemoveInterruptHandler();
  struct sigaction now;
  // With a null new action, sigaction just reads the current one, here to see that the default is
  // back.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  // A new run starts with no Ctrl-C pending.
  HostInstallInterruptHandler();
  EXPECT_FALSE(HostInterrupted());
  HostRemoveInterruptHandler();
}
