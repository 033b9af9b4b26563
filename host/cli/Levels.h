// The command line's side of the filter's scripting: the levels asked for with
// --levels, and the report of the levels the filter recorded.
#pragma once

#include <string>
#include <vector>

#include "host/descriptor/Descriptor.h"

// The four levels' keys, 'Ctr1' to 'Ctr4'.
extern const DescriptorKeyID kCliLevelKeys[4];

// "L1[,L2[,L3[,L4]]]": one to four whole numbers. False with a one-line
// message otherwise.
bool ParseLevels(const std::string& text, std::vector<int32_t>* levels, std::string* error);
// Fills the levels not given with the last one given, so that four levels
// are asked for (equal levels mark the same pixels), and checks each against
// the Contour filter's limits: level n takes n - 1 to 255. False with a
// one-line message naming the level and its limits otherwise.
bool CompleteLevels(std::vector<int32_t>* levels, std::string* error);
// A replay of the given levels as integers under 'Ctr1'..., without the dialog.
HostAction LevelsAction(const std::vector<int32_t>& levels);

// "levels 10 20 30 40" from the recorded descriptor (a level it lacks is "-"),
// and one warning for each level asked for in replay that the filter did not
// take. replay may be null.
std::vector<std::string> ReportLevels(const HostAction& recorded, const HostAction* replay);
