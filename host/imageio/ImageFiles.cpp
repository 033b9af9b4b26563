// Choosing a codec for a file, reading inputs whole, and writing outputs
// atomically: a temporary file in the output's folder, then a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"

namespace {

// Enough of a file's start for any codec to know its own.
constexpr size_t kHeadBytes = 16;
// Room left in a file name for the temporary file's prefix and suffix.
constexpr size_t kLongestTempBase = 200;
// Codecs read and write through stdio in pieces this large, not 4 KiB ones.
constexpr size_t kStdioBufferBytes = size_t(1) << 20;

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

const ImageCodec* CodecForExtension(const std::string& ext) {
  for (const ImageCodec* const* c = ImageCodecs(); *c; c++)
    for (const char* const* e = (*c)->extensions; *e; e++)
      if (ext == *e) return *c;
  return nullptr;
}

std::string KnownExtensions() {
  std::string list;
  for (const ImageCodec* const* c = ImageCodecs(); *c; c++)
    for (const char* const* e = (*c)->extensions; *e; e++) list += (list.empty() ? "" : ", ") + std::string(*e);
  return list;
}

// " (use .png, .tif or .jpg)": the first extension of each codec that can
// hold the document; "" when none can.
std::string TypesThatCanHold(const HostDocument& doc) {
  std::vector<std::string> usable;
  for (const ImageCodec* const* c = ImageCodecs(); *c; c++) {
    for (const char* const* e = (*c)->extensions; *e; e++) {
      std::string ignored;
      if ((*c)->canWrite(doc, *e, &ignored)) {
        usable.push_back(*e);
        break;
      }
    }
  }
  std::string text;
  for (size_t i = 0; i < usable.size(); i++)
    text += (i == 0 ? "" : i + 1 == usable.size() ? " or " : ", ") + usable[i];
  return text.empty() ? "" : " (use " + text + ")";
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

uint64_t gPipeInputLimit = kDefaultPipeInputLimit;

// Reads the rest of a pipe in pieces: a PNM file up to the length its header
// declares (anything after it is left unread), any other type up to the
// input limit. A signal that ends a blocked read ends it here too.
bool ReadPipe(FILE* f, const ImageCodec* codec, const std::string& path, std::vector<uint8_t>* bytes,
              std::string* error) {
  constexpr size_t kPiece = 65536;
  constexpr size_t kLongestPnmHeader = 1 << 20;
  uint64_t limit = gPipeInputLimit;
  bool declared = false;
  for (;;) {
    if (codec == &kPnmCodec && !declared) {
      uint64_t length = 0;
      if (PnmDeclaredLength(bytes->data(), bytes->size(), &length)) {
        declared = true;
        limit = length;
      } else if (bytes->size() >= kLongestPnmHeader) {
        break;  // the codec says what is wrong with the header
      }
    }
    if (bytes->size() >= limit) break;
    size_t want = size_t(std::min<uint64_t>(kPiece, limit - bytes->size()));
    size_t at = bytes->size();
    bytes->resize(at + want);
    size_t n = std::fread(bytes->data() + at, 1, want, f);
    bytes->resize(at + n);
    if (n == 0) break;
  }
  if (!declared && bytes->size() >= limit) {
    // One byte more tells a file of exactly the limit from a longer one.
    uint8_t probe;
    if (std::fread(&probe, 1, 1, f) == 1) {
      *error = path + ": more than " + std::to_string(limit) +
               " bytes from a pipe; give --max-input BYTES to read larger input";
      return false;
    }
  }
  return true;
}

bool ReadWith(FILE* f, const std::string& path, HostDocument* doc, std::vector<std::string>* notes,
              std::string* error) {
  uint8_t head[kHeadBytes];
  size_t count = std::fread(head, 1, sizeof head, f);
  if (count == 0) {
    *error = path + (ferror(f) ? ": cannot be read: " + std::string(std::strerror(errno)) : ": the file is empty");
    return false;
  }
  const ImageCodec* codec = nullptr;
  for (const ImageCodec* const* c = ImageCodecs(); *c && !codec; c++)
    if ((*c)->recognise(head, count)) codec = *c;
  if (!codec) {
    *error = path + ": not an image file of a type this program reads (PNG, TIFF, JPEG, PBM, PGM, PPM or PAM)";
    return false;
  }

  std::string why;
  bool ok;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(f, 0, SEEK_SET) == 0) {
    ok = codec->read(f, doc, notes, &why);
  } else {
    // A pipe cannot go back: the codec reads the head and the rest from memory.
    std::vector<uint8_t> bytes(head, head + count);
    if (!ReadPipe(f, codec, path, &bytes, error)) return false;
    FileCloser memory{fmemopen(bytes.data(), bytes.size(), "rb")};
    if (!memory.file) {
      *error = path + ": cannot be read: " + std::strerror(errno);
      return false;
    }
    ok = codec->read(memory.file, doc, notes, &why);
  }
  if (!ok) *error = path + ": " + why;
  // A codec that writes no type of its own names the one its files go out as.
  if (ok && codec->extensions[0]) doc->fileTraits.type = codec->extensions[0];
  return ok;
}

}  // namespace

void SetPipeInputLimit(uint64_t bytes) { gPipeInputLimit = bytes; }

namespace {
ImageRowsHook gRowsHook = nullptr;
}  // namespace

void SetImageRowsHook(ImageRowsHook hook) { gRowsHook = hook; }

void ReportImageRows(int64_t done, int64_t total) {
  if (gRowsHook) gRowsHook(done, total);
}

const ImageCodec* const* ImageCodecs() {
  static const ImageCodec* const codecs[] = {&kPngCodec, &kTiffCodec,     &kJpegCodec, &kPnmCodec,
                                             &kPamCodec, &kPnmPlainCodec, nullptr};
  return codecs;
}

bool ReadImageFile(const std::string& path, HostDocument* doc, std::string* error,
                   std::vector<std::string>* notes) {
  if (path == "-") return ReadImageStream(stdin, "standard input", doc, error, notes);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = path + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = path + ": is a folder, not an image file";
    return false;
  }
  // The buffer outlives the stream it serves: it is made first.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kStdioBufferBytes]);
  FileCloser in{std::fopen(path.c_str(), "rb")};
  if (!in.file) {
    *error = path + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  // stdio takes a size only with a buffer of the caller's.
  if (buffer) std::setvbuf(in.file, buffer.get(), _IOFBF, kStdioBufferBytes);
  if (!ReadImageStream(in.file, path, doc, error, notes)) return false;
  doc->filePath = path;
  return true;
}

bool ReadImageStream(FILE* file, const std::string& path, HostDocument* doc, std::string* error,
                     std::vector<std::string>* notes) {
  bool ok;
  std::vector<std::string> found;
  try {
    ok = ReadWith(file, path, doc, &found, error);
  } catch (const std::bad_alloc&) {
    *error = path + ": not enough memory to read it";
    ok = false;
  }
  if (!ok) {
    doc->samples.clear();
    return false;
  }
  for (const std::string& note : found) {
    if (notes) notes->push_back(path + ": " + note);
    else std::fprintf(stderr, "tessivar: %s\n", HostPrintableText(path + ": " + note).c_str());
  }
  return true;
}

bool CheckImageOutput(const std::string& path, const HostDocument& doc, std::string* error) {
  std::string ext = LowerExtension(path);
  const ImageCodec* codec = CodecForExtension(ext);
  if (!codec) {
    *error = path + ": unknown output type " + (ext.empty() ? "(no extension)" : "'" + ext + "'") + " (use " +
             KnownExtensions() + ")";
    return false;
  }
  if (!CheckWritablePlace(path, error)) return false;
  std::string why;
  if (!codec->canWrite(doc, ext, &why)) {
    // A codec that already points to its sister extensions says so itself.
    *error = path + ": " + why + (why.find("(use ") == std::string::npos ? TypesThatCanHold(doc) : "");
    return false;
  }
  return true;
}

namespace {

std::string OutputExtension(const std::string& path, const HostDocument& doc, const ImageOutputSpec& wanted) {
  if (!wanted.type.empty()) return "." + wanted.type;
  if (path == "-") return doc.fileTraits.type.empty() ? ".png" : doc.fileTraits.type;
  return LowerExtension(path);
}

// The file being replaced keeps its permissions and, where the user may
// give it, its group, as editors keep them.
void TakeOverMode(int fd, const std::string& path) {
  struct stat old;
  if (stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    // mkstemp makes the file private; a new image is as readable as any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return;
  }
  if (fchown(fd, uid_t(-1), old.st_gid) != 0) {
    // Not a group of the user's: the new file keeps the user's own.
  }
  fchmod(fd, old.st_mode & 07777);
}

// Moves temp to path; with noClobber only when path does not exist, in one
// step, so that a file made meanwhile is not replaced either.
int MoveIntoPlace(const std::string& temp, const std::string& path, bool noClobber) {
  if (!noClobber) return std::rename(temp.c_str(), path.c_str());
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the exchange flags: a hard link fails on an existing name too.
  if (link(temp.c_str(), path.c_str()) != 0) return -1;
  unlink(temp.c_str());
  return 0;
}

bool WriteToStandardOutput(const ImageCodec* codec, const HostDocument& doc, const ImageWriteSpec& write,
                           std::string* error) {
  std::fflush(stdout);
  int fd = dup(STDOUT_FILENO);
  if (fd < 0) {
    *error = std::string("standard output: cannot write: ") + std::strerror(errno);
    return false;
  }
  return WriteImageToDescriptor(fd, codec, write, "standard output", doc, error);
}

}  // namespace

bool ImageTypeKnown(const std::string& type) { return CodecForExtension("." + type) != nullptr; }

std::string KnownImageTypes() {
  std::string list;
  for (const ImageCodec* const* c = ImageCodecs(); *c; c++)
    for (const char* const* e = (*c)->extensions; *e; e++) list += (list.empty() ? "" : ", ") + std::string(*e + 1);
  return list;
}

bool CheckOutputName(const std::string& path, const ImageOutputSpec& wanted, std::string* error) {
  if (path == "-") return true;
  std::string ext = wanted.type.empty() ? LowerExtension(path) : "." + wanted.type;
  if (!CodecForExtension(ext)) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) *error = path + ": is a folder";
    else
      *error = path + ": unknown output type " + (ext.empty() ? "(no extension)" : "'" + ext + "'") + " (use " +
               KnownExtensions() + ", or --format)";
    return false;
  }
  if (!CheckWritablePlace(path, error)) return false;
  struct stat st;
  if (wanted.noClobber && lstat(path.c_str(), &st) == 0) {
    *error = path + ": exists, and --no-clobber keeps it";
    return false;
  }
  return true;
}

bool WriteImageFile(const std::string& path, const HostDocument& doc, std::string* error) {
  return WriteImageFile(path, doc, ImageOutputSpec{}, error);
}

bool WriteImageFile(const std::string& path, const HostDocument& doc, const ImageOutputSpec& wanted,
                    std::string* error) {
  ImageWriteSpec write;
  write.extension = OutputExtension(path, doc, wanted);
  write.quality = wanted.quality;
  const ImageCodec* codec = CodecForExtension(write.extension);
  std::string why;
  if (!codec) {
    *error = path + ": unknown output type '" + write.extension + "'";
    return false;
  }
  if (!codec->canWrite(doc, write.extension, &why)) {
    *error = (path == "-" ? std::string("standard output") : path) + ": " + why +
             (why.find("(use ") == std::string::npos ? TypesThatCanHold(doc) : "");
    return false;
  }
  if (path == "-") return WriteToStandardOutput(codec, doc, write, error);
  if (!CheckWritablePlace(path, error)) return false;

  std::string base = std::filesystem::path(path).filename().string().substr(0, kLongestTempBase);
  std::string temp = FolderOf(path) + "/." + base + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = path + ": cannot create a file in " + FolderOf(path) + ": " + std::strerror(errno);
    return false;
  }
  TakeOverMode(fd, path);

  why.clear();
  bool ok = WriteImageToDescriptor(fd, codec, write, path, doc, error);
  if (ok && MoveIntoPlace(temp, path, wanted.noClobber) != 0) {
    why = errno == EEXIST ? std::string("exists, and --no-clobber keeps it")
                          : std::string("cannot be replaced: ") + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    if (!why.empty()) *error = path + ": " + why;
  }
  return ok;
}

bool CheckWritablePlace(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = path + ": is a folder";
    return false;
  }
  std::string folder = FolderOf(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + ": the folder " + folder + " does not exist";
    return false;
  }
  if (access(folder.c_str(), W_OK) != 0) {
    *error = path + ": cannot write into " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  auto canonical = [](const std::string& p, std::filesystem::path* out) {
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(p, ec);
    if (!ec) *out = std::filesystem::weakly_canonical(whole, ec);
    return !ec && !out->empty();
  };
  std::filesystem::path ca, cb;
  return canonical(a, &ca) && canonical(b, &cb) && ca == cb;
}
