// Writing an image through a stream that remembers why its first write
// failed: the codec libraries report a full disk in their own words ("Write
// Error", "Maximum TIFF file size exceeded"), and the user is told what
// happened instead.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"

namespace {

constexpr size_t kOutputBufferBytes = size_t(1) << 20;

struct Descriptor {
  int fd;
  int firstError;  // errno of the first write that failed; 0 for none
};

ssize_t WriteSome(void* cookie, const char* bytes, size_t size) {
  auto* d = static_cast<Descriptor*>(cookie);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(d->fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (d->firstError == 0) d->firstError = errno;
      return done > 0 ? ssize_t(done) : -1;
    }
    done += size_t(n);
  }
  return ssize_t(done);
}

ssize_t ReadSome(void* cookie, char* bytes, size_t size) {
  return read(static_cast<Descriptor*>(cookie)->fd, bytes, size);
}

int SeekTo(void* cookie, off64_t* offset, int whence) {
  off_t at = lseek(static_cast<Descriptor*>(cookie)->fd, off_t(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int CloseNothing(void*) { return 0; }

bool IsNoSpace(int err) { return err == ENOSPC || err == EDQUOT; }

}  // namespace

bool WriteImageToDescriptor(int fd, const ImageCodec* codec, const ImageWriteSpec& wanted, const std::string& path,
                            const HostDocument& doc, std::string* error) {
  Descriptor d{fd, 0};
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kOutputBufferBytes]);
  FILE* out = fopencookie(&d, "w+", cookie_io_functions_t{ReadSome, WriteSome, SeekTo, CloseNothing});
  std::string why;
  bool ok = false;
  if (!out) {
    why = std::string("cannot write: ") + std::strerror(errno);
  } else {
    // Large writes: one system call a megabyte rather than a few kilobytes.
    // stdio takes a size only together with a buffer.
    if (buffer) std::setvbuf(out, buffer.get(), _IOFBF, kOutputBufferBytes);
    try {
      ok = codec->write(out, doc, wanted, &why);
    } catch (const std::bad_alloc&) {
      why = "not enough memory to write it";
    }
    if (std::fflush(out) != 0 && ok) {
      why = std::string("writing failed: ") + std::strerror(d.firstError ? d.firstError : errno);
      ok = false;
    }
    std::fclose(out);
    // A device or a file system without a disk to flush to has nothing to lose.
    if (ok && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
      if (d.firstError == 0) d.firstError = errno;
      why = std::string("writing failed: ") + std::strerror(errno);
      ok = false;
    }
  }
  if (close(fd) != 0 && ok) {
    if (d.firstError == 0) d.firstError = errno;
    why = std::string("writing failed: ") + std::strerror(errno);
    ok = false;
  }
  if (ok) return true;
  *error = IsNoSpace(d.firstError) ? "no space left on the device (" + path + ")" : path + ": " + why;
  return false;
}
