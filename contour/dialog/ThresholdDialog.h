// The threshold dialog: the modal dialog in which the user sets the four
// contour levels before the image is marked.
#pragma once

#include "harness/imagestore/ImageStore.h"
#include "harness/record/ImageInfo.h"

// The items that close the dialog.
constexpr int16_t kDialogItemOK = 1;
constexpr int16_t kDialogItemCancel = 2;
// No item closed the dialog: it could not be made (its memory was refused).
constexpr int16_t kDialogNotShown = 0;

// Shows the dialog for an 8-bit image and returns the item that closed it,
// kDialogItemOK or kDialogItemCancel, or kDialogNotShown when it could not be
// made. The four levels are read on entry and written back only on OK. parameters is the run's handle and is not used.
int16_t InteractiveDialog(NamedImage* image, ImageInfo* info, Handle parameters, int16_t* level1, int16_t* level2,
                          int16_t* level3, int16_t* level4);

// The same for a 16-bit image, with the levels held in 32 bits.
int16_t InteractiveDialog16(NamedImage* image, ImageInfo* info, Handle parameters, int32_t* level1,
                            int32_t* level2, int32_t* level3, int32_t* level4);
