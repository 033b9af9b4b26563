// The drawable's pixels in and out through GEGL: the area a run works on into
// a host document with the selection as its mask, and the filter's result
// into the shadow buffer, merged through the selection by GIMP itself.
#include <algorithm>
#include <new>
#include <vector>

#include "gimp/GimpPrivate.h"

namespace {

// The result goes back this many rows at a time, so that the original samples
// kept for the 16-bit mapping never cost a second copy of the area.
constexpr gint kStripRows = 64;

GeglRectangle Rectangle(gint x, gint y, gint width, gint height) { return GeglRectangle{x, y, width, height}; }

bool ReadSelection(gint32 image, gint32 drawable, const GimpArea& area, HostDocument* doc) {
  gint offsetX = 0, offsetY = 0;
  gimp_drawable_offsets(drawable, &offsetX, &offsetY);
  try {
    doc->selection.resize(size_t(area.width) * size_t(area.height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The selection is the image's: the drawable's area lies at its offsets.
  GeglBuffer* mask = gimp_drawable_get_buffer(gimp_image_get_selection(image));
  GeglRectangle r = Rectangle(area.x + offsetX, area.y + offsetY, area.width, area.height);
  gegl_buffer_get(mask, &r, 1.0, babl_format(kGimpSelectionFormat), doc->selection.data(), GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  g_object_unref(mask);
  return true;
}

}  // namespace

bool GimpReadDocument(gint32 image, gint32 drawable, const GimpArea& area, const GimpSampleLayout& layout,
                      HostDocument* doc) {
  if (!HostInitDocument(doc, area.width, area.height, layout.planes, layout.imageMode, layout.depth)) return false;
  // GEGL's rows are packed like the document's, so the samples land in place
  // and are mapped there.
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
  GeglRectangle r = Rectangle(area.x, area.y, area.width, area.height);
  gegl_buffer_get(buffer, &r, 1.0, babl_format(layout.babl), doc->samples.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  g_object_unref(buffer);
  const size_t samples = size_t(area.width) * size_t(area.height) * size_t(layout.planes);
  GimpSamplesToHost(doc->samples.data(), doc->samples.data(), samples, layout.depth);

  if (gimp_selection_is_empty(image)) return true;
  return ReadSelection(image, drawable, area, doc);
}

bool GimpWriteResult(gint32 drawable, const GimpArea& area, const GimpSampleLayout& layout, const HostDocument& doc) {
  const Babl* format = babl_format(layout.babl);
  const size_t rowSamples = size_t(area.width) * size_t(layout.planes);
  const size_t rowBytes = rowSamples * size_t(layout.depth / 8);
  std::vector<uint8_t> strip;
  try {
    strip.resize(rowBytes * size_t(std::min(area.height, kStripRows)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  GeglBuffer* original = gimp_drawable_get_buffer(drawable);
  GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
  for (gint top = 0; top < area.height; top += kStripRows) {
    const gint rows = std::min(kStripRows, area.height - top);
    GeglRectangle r = Rectangle(area.x, area.y + top, area.width, rows);
    gegl_buffer_get(original, &r, 1.0, format, strip.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    HostSamplesToGimp(doc.samples.data() + size_t(top) * rowBytes, strip.data(), strip.data(),
                      rowSamples * size_t(rows), layout.depth);
    gegl_buffer_set(shadow, &r, 0, format, strip.data(), GEGL_AUTO_ROWSTRIDE);
  }
  g_object_unref(original);
  gegl_buffer_flush(shadow);
  g_object_unref(shadow);
  // One undo step, which GIMP names after the procedure's menu label.
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, area.x, area.y, area.width, area.height);
  return true;
}
