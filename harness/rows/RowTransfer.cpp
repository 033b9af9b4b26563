// Plane grouping by image mode, and the per-row work of acquisition and
// write-back: extra planes, transparency, 32-bit scaling, Lab and CMYK.
#include "harness/rows/RowTransfer.h"

#include <cstring>

#include "harness/color/ColorConversion.h"

namespace {

// 32-bit samples travel on the 0 to 1 scale and are stored on 0 to 255.
constexpr float kFloatToStore = 255.0f;
// The reciprocal of kFloatToStore, so a stored 255 goes back to the host as 1.0.
constexpr double kStoreToFloat = 0.00392156862745098;
// Derived 16-bit selection: 32768 gives 255.
constexpr double kSixteenToSelection = 0.007782101167315175;

// White is written on the document's own scale, because _StoreRow calls this before it scales
// floats by 255 and before any conversion to RGB. The memcpy lets a sample sit at any byte
// address.
void SetWhite(uint8_t* sample, int32_t bytesPerSample) {
  switch (bytesPerSample) {
    case 1: *sample = 255; break;
    case 2: { uint16_t w = 32768; std::memcpy(sample, &w, 2); break; }
    default: { float w = 1.0f; std::memcpy(sample, &w, 4); break; }
  }
}

// For floats, negative zero counts as zero too, while a tiny non-zero value does not.
bool IsZero(const uint8_t* sample, int32_t bytesPerSample) {
  switch (bytesPerSample) {
    case 1: return *sample == 0;
    case 2: { uint16_t v; std::memcpy(&v, sample, 2); return v == 0; }
    default: { float v; std::memcpy(&v, sample, 4); return v == 0.0f; }
  }
}

// Multiplies in double and rounds once on the way back to float; count is in samples, not pixels.
void ScaleFloats(uint8_t* samples, long count, double factor) {
  for (long i = 0; i < count; i++) {
    float v;
    std::memcpy(&v, samples + i * 4, 4);
    v = float(v * factor);
    std::memcpy(samples + i * 4, &v, 4);
  }
}

void MultiplyFloats(uint8_t* samples, long count, float factor) {
  for (long i = 0; i < count; i++) {
    float v;
    std::memcpy(&v, samples + i * 4, 4);
    v *= factor;
    std::memcpy(samples + i * 4, &v, 4);
  }
}

// Works in place. The grouping sets lab or cmyk for 8-bit and 16-bit modes alone, so any size but
// 1 is taken as 16-bit. CMYK shrinks from four samples a pixel to three; other modes pass through
// unchanged.
void ConvertToRGB(uint8_t* row, int32_t width, int32_t bytesPerSample, const PlaneGrouping* g) {
  if (g->lab) {
    if (bytesPerSample == 1) _ConvertLAB8toRGB24(row, width);
    else _ConvertLAB16toRGB48(reinterpret_cast<uint16_t*>(row), width);
  } else if (g->cmyk) {
    if (bytesPerSample == 1) _ConvertCMYK8toRGB24(row, width);
    else _ConvertCMYK16toRGB48(reinterpret_cast<uint16_t*>(row), width);
  }
}

// The inverse of ConvertToRGB, also in place. CMYK grows from three samples a pixel to four, so
// the row must have room for the wider result.
void ConvertFromRGB(uint8_t* row, int32_t width, int32_t bytesPerSample, const PlaneGrouping* g) {
  if (g->lab) {
    if (bytesPerSample == 1) _ConvertRGB24toLAB8(row, width);
    else _ConvertRGB48toLAB16(reinterpret_cast<uint16_t*>(row), width);
  } else if (g->cmyk) {
    if (bytesPerSample == 1) _ConvertRGB24toCMYK8(row, width);
    else _ConvertRGB48toCMYK16(reinterpret_cast<uint16_t*>(row), width);
  }
}

// A derived selection byte, truncated toward zero. A transparency beyond
// full (a 16-bit sample above 32768, a huge or infinite float) selects fully,
// and one below 0 or not a number not at all, rather than turning into an
// integer it does not fit.
uint8_t SelectionByte(double v) {
  // The negated test also catches a NaN, for which every ordered comparison is false.
  if (!(v > 0.0)) return 0;
  return v >= 255.0 ? uint8_t(255) : uint8_t(v);
}

// Builds "SelectionImage" from the first extra plane of "AlphaImage".
NamedImage* DeriveSelection(RunGlobals* globals, int32_t bytesPerSample) {
  // _ChooseSelection calls this for 16-bit and 32-bit samples; 8-bit extra planes are handed over
  // without a derived image.
  ImageDims dims;
  GetImageData(globals->alphaImage, &dims);
  int32_t width = dims.width;
  // Extra planes per pixel: 4 bytes per pixel at 2 bytes per sample gives 2. A zero sample size
  // gives 0 instead of a division by zero.
  int32_t extra = bytesPerSample ? dims.bytesPerPixel / bytesPerSample : 0;
  NamedImage* selection = nullptr;
  if (MakeSelectionImage(dims.width, dims.height, 1, &selection) != 0) {
    if (selection) TossSelectionImage(selection);
    return nullptr;
  }
  // Both scratch rows come from the run's shared row buffer, the one _StoreRow and _DeliverRow use
  // for extra planes, so its contents do not outlast a row.
  const RowBufferParts parts = GetRowBufferParts(globals, width);
  uint8_t* buffer = parts.selection;
  uint8_t* alpha = parts.planes;
  for (int32_t r = 0; r < dims.height; r++) {
    GetLine(globals->alphaImage, 0, r, width * extra * bytesPerSample, alpha);
    for (int32_t x = 0; x < width; x++) {
      // Steps over all of a pixel's extra planes but reads just the first, the one _StoreRow tests
      // for transparency.
      const uint8_t* sample = alpha + long(x) * extra * bytesPerSample;
      if (bytesPerSample == 2) {
        uint16_t v;
        std::memcpy(&v, sample, 2);
        // A half-transparent 16384 gives about 127.5, which is stored as 127.
        buffer[x] = SelectionByte(v * kSixteenToSelection);
      } else {
        float v;
        std::memcpy(&v, sample, 4);
        // No factor here: _StoreRow has already scaled the extra planes to 0 to 255.
        buffer[x] = SelectionByte(v);
      }
    }
    PutLine(selection, 0, r, width, buffer);
  }
  return selection;
}

}  // namespace

// Splits the host's planes into colour and extra ones. For example, RGB with 5 planes gives 3
// colour, 3 stored and 2 extra planes.
PlaneGrouping _GetPlaneGrouping(int16_t imageMode, int16_t planes) {
  PlaneGrouping g = {};
  switch (imageMode) {
    case plugInModeGrayScale:
    case plugInModeGray16:
    case plugInModeGray32:
      g.colorPlanes = 1;
      g.storedPlanes = 1;
      break;
    case plugInModeRGBColor:
    case plugInModeRGB48:
    case plugInModeRGB96:
      g.colorPlanes = 3;
      g.storedPlanes = 3;
      break;
    case plugInModeCMYKColor:
    case plugInModeCMYK64:
      g.colorPlanes = 4;
      // Three, not four, because _StoreRow converts the row to RGB before storing it.
      g.storedPlanes = 3;
      g.cmyk = true;
      break;
    case plugInModeMultichannel:
    case plugInModeDeepMultichannel:
      // Every plane counts as colour, so extraPlanes comes out as 0 and no transparency is looked
      // for.
      g.colorPlanes = planes;
      g.storedPlanes = planes;
      g.multichannel = true;
      break;
    case plugInModeLabColor:
    case plugInModeLab48:
      g.colorPlanes = 3;
      g.storedPlanes = 3;
      g.lab = true;
      break;
    default:
      return g;
  }
  // Too few planes, such as RGB with 2, or a multichannel count below 1, gives a zeroed grouping
  // with defined false.
  if (planes < g.colorPlanes || g.colorPlanes < 1) return PlaneGrouping{};
  g.extraPlanes = int16_t(planes - g.colorPlanes);
  g.defined = true;
  return g;
}

int _MakeRunImages(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* grouping) {
  int16_t width = int16_t(dims->width);
  int16_t height = int16_t(dims->height);
  // The pixel size is in bytes: 16-bit CMYK takes 3 stored planes of 2 bytes, so 6.
  int code = MakeImage(width, height, int16_t(grouping->storedPlanes * dims->bytesPerSample), &globals->image);
  if (code == 0 && grouping->extraPlanes > 0)
    code = MakeAlphaImage(width, height, int16_t(grouping->extraPlanes * dims->bytesPerSample), &globals->alphaImage);
  // An image made before the failure stays in globals, where _ReleaseRunImages finds it.
  if (code != 0) {
    globals->maskWanted = false;
    return code;
  }
  // A failed selection image does not fail the run: it goes on without the host's mask and still
  // returns 0.
  if (globals->maskWanted && MakeSelectionImage(width, height, 1, &globals->selectionImage) != 0) {
    if (globals->selectionImage) TossSelectionImage(globals->selectionImage);
    globals->selectionImage = nullptr;
    globals->maskWanted = false;
  }
  return 0;
}

// Packs, whitens, scales and converts the row inside the host's inData, so the delivered samples
// are overwritten.
void _StoreRow(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* g) {
  FilterRecord* fr = globals->filterRecord;
  uint8_t* in = static_cast<uint8_t*>(fr->inData);
  const int32_t width = dims->width;
  const int32_t bps = dims->bytesPerSample;
  const int32_t planes = dims->planes;
  const int32_t colour = g->colorPlanes;
  const int32_t extra = g->extraPlanes;
  if (!globals->image) return;

  if (extra > 0) {
    // The extra planes are set aside first, because packing the colours writes over them.
    uint8_t* alpha = GetRowBufferParts(globals, width).planes;
    for (int32_t x = 0; x < width; x++) {
      // With 4 planes, 3 of them colour, pixel 1 has its extra sample at 1 * 4 + 3 = 7.
      std::memcpy(alpha + long(x) * extra * bps, in + (long(x) * planes + colour) * bps, size_t(extra) * bps);
    }
    if (bps == 4) MultiplyFloats(alpha, long(width) * extra, kFloatToStore);
    if (globals->alphaImage) PutLine(globals->alphaImage, 0, dims->row, width * extra * bps, alpha);

    // Forward is safe: a pixel's packed place never lies past its own.
    for (int32_t x = 0; x < width; x++) {
      uint8_t* dest = in + long(x) * colour * bps;
      // A zero in the first extra plane means fully transparent. The scaling above does not
      // disturb the test, since zero times 255 is still zero.
      if (IsZero(alpha + long(x) * extra * bps, bps)) {
        for (int32_t c = 0; c < colour; c++) SetWhite(dest + c * bps, bps);
        globals->transparentSeen = true;
      } else {
        std::memmove(dest, in + long(x) * planes * bps, size_t(colour) * bps);
      }
    }
  }
  // Runs after packing, so it covers just the colour samples, and turns a whitened 1.0 into 255.
  if (bps == 4) MultiplyFloats(in, long(width) * colour, kFloatToStore);
  ConvertToRGB(in, width, bps, g);
  PutLine(globals->image, 0, dims->row, width * g->storedPlanes * bps, in);

  if (globals->maskWanted && globals->selectionImage) {
    const uint8_t* mask = static_cast<const uint8_t*>(fr->maskData);
    PutLine(globals->selectionImage, 0, dims->row, width, mask);
    // Bit 7 survives only while every mask byte so far is 128 or more; _ChooseSelection reads it
    // after the rows are stored.
    for (int32_t x = 0; x < width; x++) globals->maskAnd &= mask[x];
  }
}

// Undoes _StoreRow in reverse order: convert from RGB, scale back, then spread the colours and put
// the extra planes between them.
void _DeliverRow(RunGlobals* globals, const RunDims* dims, const PlaneGrouping* g) {
  FilterRecord* fr = globals->filterRecord;
  uint8_t* out = static_cast<uint8_t*>(fr->outData);
  const int32_t width = dims->width;
  const int32_t bps = dims->bytesPerSample;
  const int32_t planes = dims->planes;
  const int32_t colour = g->colorPlanes;
  const int32_t extra = g->extraPlanes;

  // The packed row is read straight into outData and widened there, without a second colour
  // buffer.
  GetLine(globals->image, 0, dims->row, width * g->storedPlanes * bps, out);
  ConvertFromRGB(out, width, bps, g);
  if (bps == 4) ScaleFloats(out, long(width) * colour, kStoreToFloat);
  if (extra <= 0) return;

  uint8_t* alpha = GetRowBufferParts(globals, width).planes;
  if (globals->alphaImage) GetLine(globals->alphaImage, 0, dims->row, width * extra * bps, alpha);
  if (bps == 4) ScaleFloats(alpha, long(width) * extra, kStoreToFloat);
  // Backwards, and colours from the last down, so nothing is overwritten
  // before it has moved.
  for (int32_t x = width - 1; x >= 0; x--) {
    // With 3 colours and 4 planes, pixel 1 moves from samples 3-5 to 4-6. Sample 5 goes to 6
    // first; starting with 3 to 4 would destroy sample 4 before it moved.
    for (int32_t c = colour - 1; c >= 0; c--)
      std::memmove(out + (long(x) * planes + c) * bps, out + (long(x) * colour + c) * bps, size_t(bps));
    // This place can hold packed colours only of later pixels, which have already moved.
    std::memcpy(out + (long(x) * planes + colour) * bps, alpha + long(x) * extra * bps, size_t(extra) * bps);
  }
}

void _ChooseSelection(RunGlobals* globals, ImageInfo* info) {
  info->selectionImage = nullptr;
  int32_t bytesPerSample = globals->bitsPerSample / 8;
  // The host's mask is used when at least one byte was below 128: 255 & 100 leaves bit 7 clear,
  // while 255 & 200 keeps it set and the mask is passed over.
  if (globals->maskWanted && globals->selectionImage && (globals->maskAnd & 0x80) == 0) {
    info->selectionImage = globals->selectionImage;
    globals->maskInUse = true;
  } else if (globals->alphaImage && globals->transparentSeen) {
    if (bytesPerSample == 1) {
      info->selectionImage = globals->alphaImage;
    } else {
      // A host selection that was not handed over is replaced by the derived one.
      if (globals->selectionImage) TossSelectionImage(globals->selectionImage);
      // Kept in globals so that _ReleaseRunImages frees it. It is null when the image could not be
      // made, and then no selection is handed over.
      globals->selectionImage = DeriveSelection(globals, bytesPerSample);
      info->selectionImage = globals->selectionImage;
    }
  }
  // maskInUse is set here for the host's mask alone; a selection taken from transparency leaves it
  // as it was.
  info->maskInUse = globals->maskInUse;
  info->transparentSeen = globals->transparentSeen;
}

void _ReleaseRunImages(RunGlobals* globals) {
  if (globals->image) TossImage(globals->image);
  if (globals->alphaImage) TossAlphaImage(globals->alphaImage);
  // The comparison keeps an image held under both names from being released twice.
  if (globals->selectionImage && globals->selectionImage != globals->alphaImage)
    TossSelectionImage(globals->selectionImage);
  // Cleared pointers make a second call do nothing.
  globals->image = nullptr;
  globals->alphaImage = nullptr;
  globals->selectionImage = nullptr;
}
