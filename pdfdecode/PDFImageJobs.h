#pragma once
// The two PDF-page jobs of the image converter. Each answers NO, making no
// worker, without a record, a source or a destination, and NO, writing
// nothing, for a source that does not open as a PDF or an encrypted one its
// password does not unlock.
#include "engine/ImageJobSettings.h"

// The selected pages rendered at the record's resolution and colour mode
// (or to its resize target) into one image file each in the destination
// folder, or into one multi-page TIFF. YES when every page succeeded.
bool ConvertPDFToImages(ImageJobSettings* settings);

// The images embedded in the selected pages saved into the destination
// folder. YES whatever was written, also when nothing was.
bool ExtractPDFImages(ImageJobSettings* settings);
