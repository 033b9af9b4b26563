// The threshold dialog of a build without one: every run that asks for the
// dialog is treated as cancelled and the levels stay as they were.
#include "contour/dialog/ThresholdDialog.h"

// This build has no threshold dialog (the host never asks for one yet).
int16_t InteractiveDialog(NamedImage*, ImageInfo*, Handle, int16_t*, int16_t*, int16_t*, int16_t*) {
  return kDialogItemCancel;
}

int16_t InteractiveDialog16(NamedImage*, ImageInfo*, Handle, int32_t*, int32_t*, int32_t*, int32_t*) {
  return kDialogItemCancel;
}
