// Making a result fit an output type that cannot hold it, as ImageMagick
// does: 32-bit samples to 16, CMYK and Lab to RGB through the filter's own
// conversions, extra planes dropped, grey to RGB or RGB to grey, 16 bits to
// 8 with rounding. The fewest changes that fit are chosen, trying every
// combination of them against the codec's own test.
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "harness/color/ColorConversion.h"
#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"

namespace {

// Finds the smallest set of reductions that lets a codec accept a document, then carries it out.
// PlanImageOutput tries sets of steps on a copy without samples, using Applies to judge a step and
// Step to change the shape, and keeps the first set the codec's canWrite accepts.
// ApplyImageOutputPlan later runs the same steps through Step with samples, on the document that
// was planned for. The order of the enumerators matters: it is the bit number in a set, the order
// in which steps run, the preference between sets of equal size and the index into kStepWords.
enum FitStep {
  kFit32To16,
  kFitColourToRGB,
  kFitKeepAlphaOnly,
  kFitDropExtra,
  kFitGreyToRGB,
  kFitRGBToGrey,
  kFit16To8,
  kFitStepCount,
};

// Full scale of a 16-bit sample is 32768, not 65535. Float 0.5 therefore becomes 16384, and that
// becomes 16384 * 255 / 32768 = 127.5, rounded to 128, in 8 bits.
constexpr uint32_t kHostFull16 = 32768;

const char* const kStepWords[kFitStepCount] = {
    "32-bit samples made 16-bit", "converted to RGB", "extra planes but the alpha dropped", "extra planes dropped",
    "grey made RGB",              "made grey",        "16-bit samples rounded to 8 bits",
};

// A document's shape without its samples, for asking a codec.
HostDocument ShapeOf(const HostDocument& doc) {
  // The samples are left out on purpose: up to 127 sets are tried, each on a fresh copy.
  HostDocument shape;
  shape.width = doc.width;
  shape.height = doc.height;
  shape.planes = doc.planes;
  shape.imageMode = doc.imageMode;
  shape.depth = doc.depth;
  shape.extraKinds = doc.extraKinds;
  shape.fileTraits = doc.fileTraits;
  return shape;
}

bool FirstExtraIsAlpha(const HostDocument& doc) {
  return ExtraPlanes(doc) > 0 && (doc.extraKinds.empty() || doc.extraKinds[0] == kHostExtraAlpha);
}

// Judges a step against the shape as the earlier steps of the set have left it. Grey at 32 bits
// cannot go to RGB directly, but it can once kFit32To16 has made it 16-bit. A 32-bit CMYK or Lab
// document gets no change of colour or depth.
bool Applies(FitStep step, const HostDocument& d) {
  ImageColour colour = ColourOf(d);
  switch (step) {
    case kFit32To16: return d.depth == 32 && (colour == kColourGrey || colour == kColourRGB);
    case kFitColourToRGB: return (colour == kColourCMYK || colour == kColourLab) && d.depth != 32;
    case kFitKeepAlphaOnly: return ExtraPlanes(d) > 1 && FirstExtraIsAlpha(d);
    case kFitDropExtra: return ExtraPlanes(d) > 0 && colour != kColourMultichannel;
    case kFitGreyToRGB: return colour == kColourGrey && d.depth != 32;
    case kFitRGBToGrey: return colour == kColourRGB && d.depth != 32;
    case kFit16To8: return d.depth == 16 && colour != kColourMultichannel;
    default: return false;
  }
}

// Samples as numbers: 8-bit, 16-bit host order, or 32-bit float.
double Get(const uint8_t* p, int32_t depth) {
  if (depth == 8) return *p;
  if (depth == 16) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// Rounds to the nearest whole number and clamps: at depth 8, 300 becomes 255 and -3 becomes 0.
// Every depth other than 8 is written as two bytes, so this cannot produce float samples.
void Put(uint8_t* p, int32_t depth, double v) {
  if (depth == 8) {
    *p = uint8_t(std::lround(std::fmin(std::fmax(v, 0), 255)));
  } else {
    uint16_t s = uint16_t(std::lround(std::fmin(std::fmax(v, 0), kHostFull16)));
    std::memcpy(p, &s, 2);
  }
}

// Rebuilds the samples pixel by pixel: each output pixel of `planes`
// samples at `depth` made by `pixel` from the input pixel.
void Rebuild(HostDocument* d, int16_t planes, int32_t depth,
             const std::function<void(const uint8_t* in, uint8_t* out)>& pixel) {
  // The input size comes from the old planes and depth, so those fields, and the samples that
  // pixel reads, are replaced only after the loop.
  const size_t inBytes = size_t(d->planes) * size_t(HostBytesPerSample(d));
  const size_t outBytes = size_t(planes) * size_t(depth / 8);
  const size_t count = size_t(d->width) * size_t(d->height);
  HostSamples out(count * outBytes);
  for (size_t i = 0; i < count; i++) pixel(d->samples.data() + i * inBytes, out.data() + i * outBytes);
  d->samples.swap(out);
  d->planes = planes;
  d->depth = depth;
}

// Shape changes only (mode, planes, depth, kinds), so that planning and
// applying agree; samples are rebuilt when doc has them.
void Step(FitStep step, HostDocument* d, bool withSamples) {
  // Taken before anything changes, because the cases below overwrite the mode and depth these are
  // derived from. The lambdas hold copies of them.
  const ImageColour colour = ColourOf(*d);
  const int16_t colourPlanes = HostColorPlanes(d), extra = ExtraPlanes(*d);
  const int32_t depth = d->depth, bytes = HostBytesPerSample(d);
  auto copyExtra = [=](const uint8_t* in, uint8_t* out, int16_t keep, int16_t outColour, int32_t outDepth) {
    for (int16_t e = 0; e < keep; e++) {
      double v = Get(in + size_t(colourPlanes + e) * bytes, depth);
      if (depth == 32) v *= kHostFull16;
      if (outDepth == 8 && depth == 16) v = v * 255 / kHostFull16;
      Put(out + size_t(outColour + e) * (outDepth / 8), outDepth, v);
    }
  };
  switch (step) {
    case kFit32To16:
      if (withSamples)
        Rebuild(d, d->planes, 16, [=](const uint8_t* in, uint8_t* out) {
          for (int16_t p = 0; p < d->planes; p++) {
            double v = Get(in + size_t(p) * 4, 32);
            // Values above 1.0 are clamped to 32768 by Put, and NaN becomes 0. The loop covers the
            // extra planes too.
            Put(out + size_t(p) * 2, 16, std::isnan(v) ? 0 : v * kHostFull16);
          }
        });
      d->depth = 16;
      d->imageMode = ModeFor(colour, 16);
      break;
    case kFitColourToRGB:
      if (withSamples) {
        const int16_t planes = int16_t(3 + extra);
        Rebuild(d, planes, depth, [=](const uint8_t* in, uint8_t* out) {
          // Eight bytes hold the largest pixel met here, four CMYK planes of two bytes; Applies
          // keeps 32-bit documents out.
          uint8_t pixel[8];
          std::memcpy(pixel, in, size_t(colourPlanes) * bytes);
          if (depth == 8) {
            if (colour == kColourCMYK) _ConvertCMYK8toRGB24(pixel, 1);
            else _ConvertLAB8toRGB24(pixel, 1);
          } else {
            // The 16-bit converters take uint16_t, so the bytes go through a properly aligned
            // array. The conversion is in place and leaves RGB in the first three elements.
            uint16_t deep[4];
            std::memcpy(deep, pixel, size_t(colourPlanes) * 2);
            if (colour == kColourCMYK) _ConvertCMYK16toRGB48(deep, 1);
            else _ConvertLAB16toRGB48(deep, 1);
            std::memcpy(pixel, deep, 6);
          }
          std::memcpy(out, pixel, 3 * size_t(bytes));
          std::memcpy(out + 3 * size_t(bytes), in + size_t(colourPlanes) * bytes, size_t(extra) * bytes);
        });
      } else {
        // Without samples Rebuild does not run, so the plane count it would have set is set here;
        // the other cases do the same.
        d->planes = int16_t(3 + extra);
      }
      d->imageMode = ModeFor(kColourRGB, depth);
      break;
    case kFitKeepAlphaOnly:
    case kFitDropExtra: {
      const int16_t keep = step == kFitKeepAlphaOnly ? 1 : 0;
      if (withSamples)
        Rebuild(d, int16_t(colourPlanes + keep), depth, [=](const uint8_t* in, uint8_t* out) {
          // Copies the leading planes only, so the alpha has to be the first extra plane, which
          // Applies demands for kFitKeepAlphaOnly.
          std::memcpy(out, in, size_t(colourPlanes + keep) * bytes);
        });
      else d->planes = int16_t(colourPlanes + keep);
      d->extraKinds = keep ? std::vector<HostExtraKind>{kHostExtraAlpha} : std::vector<HostExtraKind>{};
      break;
    }
    case kFitGreyToRGB:
      if (withSamples)
        Rebuild(d, int16_t(3 + extra), depth, [=](const uint8_t* in, uint8_t* out) {
          for (int c = 0; c < 3; c++) std::memcpy(out + size_t(c) * bytes, in, size_t(bytes));
          std::memcpy(out + 3 * size_t(bytes), in + size_t(bytes), size_t(extra) * bytes);
        });
      else d->planes = int16_t(3 + extra);
      d->imageMode = ModeFor(kColourRGB, depth);
      break;
    case kFitRGBToGrey:
      // Rec. 709 luma, as ImageMagick makes grey.
      if (withSamples)
        Rebuild(d, int16_t(1 + extra), depth, [=](const uint8_t* in, uint8_t* out) {
          double r = Get(in, depth), g = Get(in + bytes, depth), b = Get(in + 2 * size_t(bytes), depth);
          // The weights add up to 1, so white stays at full scale. Pure red in 8 bits gives 0.2126
          // * 255 = 54.2, stored as 54.
          Put(out, depth, 0.2126 * r + 0.7152 * g + 0.0722 * b);
          std::memcpy(out + size_t(bytes), in + 3 * size_t(bytes), size_t(extra) * bytes);
        });
      else d->planes = int16_t(1 + extra);
      d->imageMode = ModeFor(kColourGrey, depth);
      break;
    case kFit16To8:
      if (withSamples)
        Rebuild(d, d->planes, 8, [=](const uint8_t* in, uint8_t* out) {
          for (int16_t p = 0; p < colourPlanes; p++) {
            double v = Get(in + size_t(p) * 2, 16) * 255 / kHostFull16;
            // 16-bit CMYK holds 0 for no ink, 8-bit CMYK 255.
            Put(out + p, 8, colour == kColourCMYK ? 255 - v : v);
          }
          // Extra planes are scaled like the colours but not inverted, even in a CMYK document:
          // 32768 becomes 255.
          copyExtra(in, out, extra, colourPlanes, 8);
        });
      d->depth = 8;
      d->imageMode = ModeFor(colour, 8);
      break;
    default:
      break;
  }
}

// The match is exact, so the extension must come in lower case with its dot. The first codec in
// the table that lists it wins; null when none does.
const ImageCodec* CodecFor(const std::string& extension) {
  for (const ImageCodec* const* c = ImageCodecs(); *c; c++)
    for (const char* const* e = (*c)->extensions; *e; e++)
      if (extension == *e) return *c;
  return nullptr;
}

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for a negative char other than EOF.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool PlanImageOutput(const std::string& path, const HostDocument& doc, const ImageOutputSpec& wanted,
                     ImageOutputPlan* plan, std::string* error) {
  // An explicit type wins over the path, so 'PPM' gives '.ppm'. Standard output has no name to go
  // by and takes the type in the document's traits, or PNG. A path without an extension gives an
  // empty string, refused below as unknown.
  std::string extension = !wanted.type.empty() ? "." + Lower(wanted.type)
                          : path == "-"      ? (doc.fileTraits.type.empty() ? ".png" : doc.fileTraits.type)
                                             : Lower(std::filesystem::path(path).extension().string());
  plan->extension = extension;
  plan->steps.clear();
  plan->said.clear();
  const ImageCodec* codec = CodecFor(extension);
  std::string why;
  if (!codec) {
    *error = path + ": unknown output type '" + extension + "'";
    return false;
  }
  // A document that already fits gets an empty plan, which changes nothing when applied.
  if (codec->canWrite(doc, extension, &why)) return true;
  const std::string shown = path == "-" ? "standard output" : path;
  const std::string refusal = shown + ": " + why;
  if (!wanted.strict) {
    // Fewest steps first; among as many, the earlier steps of the list.
    for (int size = 1; size <= kFitStepCount; size++) {
      for (unsigned set = 1; set < (1u << kFitStepCount); set++) {
        // Sets are bit masks counted upwards, filtered by size. For two steps the order is 3, 5,
        // 6, 9 and so on: steps 0 and 1 first, then 0 and 2, then 1 and 2.
        if (__builtin_popcount(set) != size) continue;
        HostDocument shape = ShapeOf(doc);
        std::vector<int> steps;
        bool usable = true;
        for (int s = 0; s < kFitStepCount && usable; s++) {
          if (!(set & (1u << s))) continue;
          // A set with a step that does not apply is dropped whole. For 32-bit RGB, set 65 (bits 0
          // and 6) passes because step 0 has made the shape 16-bit by the time step 6 is judged;
          // set 64 alone does not.
          usable = Applies(FitStep(s), shape);
          if (usable) Step(FitStep(s), &shape, false);
          steps.push_back(s);
        }
        std::string ignored;
        if (!usable || !codec->canWrite(shape, extension, &ignored)) continue;
        std::string words;
        for (int s : steps) words += (words.empty() ? "" : ", ") + std::string(kStepWords[s]);
        plan->steps = steps;
        plan->said.push_back(shown + ": " + DescribeDocument(doc) + " written as " + DescribeDocument(shape) + " (" +
                             words + "; --strict refuses instead)");
        return true;
      }
    }
  }
  *error = refusal;
  // The codec's own reason may already suggest types; a second list is not added then.
  if (why.find("(use ") != std::string::npos) return false;
  // The first extension of each type that can hold the document.
  std::vector<std::string> usable;
  for (const ImageCodec* const* c = ImageCodecs(); *c; c++)
    for (const char* const* e = (*c)->extensions; *e; e++) {
      std::string ignored;
      // Asks about the unchanged document, so the types listed are those that need no step at all.
      if ((*c)->canWrite(doc, *e, &ignored)) {
        usable.push_back(*e);
        break;
      }
    }
  std::string list;
  // Three types read '.a, .b or .c', and two read '.a or .b'.
  for (size_t i = 0; i < usable.size(); i++) list += (i == 0 ? "" : i + 1 == usable.size() ? " or " : ", ") + usable[i];
  if (!list.empty()) *error += " (use " + list + ")";
  return false;
}

std::vector<std::string> ApplyImageOutputPlan(const ImageOutputPlan& plan, HostDocument* doc) {
  // The steps are not checked again, so doc must have the shape the plan was made for.
  for (int step : plan.steps) Step(FitStep(step), doc, true);
  return plan.said;
}
