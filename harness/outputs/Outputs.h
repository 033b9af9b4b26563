// The run's output settings: the output-parameter file and the HTML log.
#pragma once

#include "harness/record/ImageInfo.h"
#include "harness/settings/SPBlock.h"

// Appends the block's output settings to the output-parameter file and the
// HTML log named by string entry 2, and closes the log page.
void _WriteRunOutputs(ImageInfo* info, SPBlock* block);
