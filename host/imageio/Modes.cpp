// The document modes as the file formats see them: colour model, depth and
// extra planes, and the words a message uses for them.
#include "host/imageio/Codec.h"
#include "host/imageio/ImageIO.h"

// Sorts a document's imageMode into a colour model, and turns a model and a depth back into a
// mode. ColourOf ignores depth, so the RGB modes of 8, 16 and 32 bits give one answer, and a mode
// not listed gives kColourNone. HasOnlyAlpha and DescribeDocument both build on ExtraPlanes, which
// counts the planes beyond the colour ones.
ImageColour ColourOf(const HostDocument& doc) {
  switch (doc.imageMode) {
    case plugInModeGrayScale:
    case plugInModeGray16:
    case plugInModeGray32:
      return kColourGrey;
    case plugInModeRGBColor:
    case plugInModeRGB48:
    case plugInModeRGB96:
      return kColourRGB;
    case plugInModeCMYKColor:
    case plugInModeCMYK64:
      return kColourCMYK;
    case plugInModeLabColor:
    case plugInModeLab48:
      return kColourLab;
    case plugInModeMultichannel:
    case plugInModeDeepMultichannel:
      return kColourMultichannel;
    default:
      return kColourNone;
  }
}

int16_t ModeFor(ImageColour colour, int32_t depth) {
  // A depth other than 8, 16 or 32 has no column and gives -1.
  const int i = depth == 8 ? 0 : depth == 16 ? 1 : depth == 32 ? 2 : -1;
  if (i < 0) return -1;
  // Rows are indexed by the ImageColour value, so they must keep that enum's order. An entry of -1
  // means no such mode, as for 32-bit CMYK.
  static const int16_t kModes[][3] = {
      {-1, -1, -1},
      {plugInModeGrayScale, plugInModeGray16, plugInModeGray32},
      {plugInModeRGBColor, plugInModeRGB48, plugInModeRGB96},
      {plugInModeCMYKColor, plugInModeCMYK64, -1},
      {plugInModeLabColor, plugInModeLab48, -1},
      {plugInModeMultichannel, plugInModeDeepMultichannel, -1},
  };
  return kModes[colour][i];
}

int16_t ExtraPlanes(const HostDocument& doc) {
  int16_t colour = HostColorPlanes(&doc);
  // With 3 colour planes, 5 planes in all give 2 extra. A colour count of zero or less gives 0.
  return colour > 0 && doc.planes > colour ? int16_t(doc.planes - colour) : 0;
}

bool HasOnlyAlpha(const HostDocument& doc) {
  if (ExtraPlanes(doc) != 1) return false;
  // A single extra plane of unrecorded kind counts as alpha, while a premultiplied one does not.
  return doc.extraKinds.empty() || doc.extraKinds[0] == kHostExtraAlpha;
}

std::string DescribeDocument(const HostDocument& doc) {
  std::string text = std::to_string(doc.depth) + "-bit ";
  switch (ColourOf(doc)) {
    case kColourGrey: text += "greyscale"; break;
    case kColourRGB: text += "RGB"; break;
    case kColourCMYK: text += "CMYK"; break;
    case kColourLab: text += "Lab"; break;
    // Returns early with the total plane count, so extras are not mentioned separately.
    case kColourMultichannel: return text + "multichannel (" + std::to_string(doc.planes) + " planes)";
    case kColourNone: return "an image of mode " + std::to_string(doc.imageMode);
  }
  const int16_t extra = ExtraPlanes(doc);
  if (extra == 1) {
    // Uses the same default as HasOnlyAlpha, so the message agrees with its verdict.
    HostExtraKind kind = doc.extraKinds.empty() ? kHostExtraAlpha : doc.extraKinds[0];
    text += kind == kHostExtraAlpha              ? " with an alpha plane"
            : kind == kHostExtraPremultipliedAlpha ? " with a premultiplied alpha plane"
                                                   : " with an extra channel";
  } else if (extra > 1) {
    text += " with " + std::to_string(extra) + " extra planes";
  }
  return text;
}
