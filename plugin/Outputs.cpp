// The run's output settings. The writers of the output-parameter file and the
// HTML log come with the log subsystem; until then nothing is written, which
// is also all the Contour filter asks for, since it declares no outputs.
#include "plugin/Outputs.h"

void _WriteRunOutputs(ImageInfo*, SPBlock*) {}
