// What the plug-in's files share: the drawable read into a host document and
// the result written back, the levels GIMP keeps between runs, the run of the
// filter module, and where the module lies.
#pragma once

#include <libgimp/gimp.h>

#include <cstdint>
#include <string>

#include "gimp/GimpSamples.h"
#include "host/Host.h"
#include "host/descriptor/Descriptor.h"

// The procedure, its menu entry and the name of its stored data.
extern const char* const kGimpProcedure;
extern const char* const kGimpMenuLabel;
extern const char* const kGimpMenuPath;
// The filter's name as GIMP shows it: messages and the progress bar.
extern const char* const kGimpFilterName;

// The part of a drawable a run works on, in the drawable's own coordinates.
struct GimpArea {
  gint x = 0;
  gint y = 0;
  gint width = 0;
  gint height = 0;
};

// Reads the area of the drawable into doc in the layout's form, and, when the
// image has a selection, the selection over the same pixels as doc's
// selection (so the filter gets it as its mask). False when the memory is
// refused.
bool GimpReadDocument(gint32 image, gint32 drawable, const GimpArea& area, const GimpSampleLayout& layout,
                      HostDocument* doc);

// Writes the filter's result for the area into the drawable's shadow buffer
// and merges it as one undo step: GIMP blends it through the selection as it
// does for its own filters. False when the memory is refused.
bool GimpWriteResult(gint32 drawable, const GimpArea& area, const GimpSampleLayout& layout, const HostDocument& doc);

// The four levels, 'Ctr1' to 'Ctr4'.
constexpr int kGimpLevelCount = 4;
extern const DescriptorKeyID kGimpLevelKeys[kGimpLevelCount];
// The lowest value each level takes; the highest is 255 for all.
extern const int32_t kGimpLevelMinimum[kGimpLevelCount];
constexpr int32_t kGimpLevelMaximum = 255;

struct GimpLevels {
  int32_t level[kGimpLevelCount] = {0, 0, 0, 0};
};

// The levels of the last run, kept by GIMP under the procedure's name.
bool GimpLoadLevels(GimpLevels* levels);
void GimpStoreLevels(const GimpLevels& levels);
// "" when every level lies within its limits, else one line that names the
// first that does not.
std::string GimpCheckLevels(const GimpLevels& levels);
// A replay of the levels, with or without the dialog.
HostAction GimpLevelsAction(const GimpLevels& levels, bool dialog);
// The levels from the descriptor the filter recorded; false when it lacks one.
bool GimpLevelsFromAction(const HostAction& recorded, GimpLevels* levels);

// The filter module built with the plug-in: the toolbox library's folder
// holds it. "" with *error set when it cannot be told.
std::string GimpModulePath(std::string* error);
