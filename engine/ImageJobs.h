#pragma once
// The image converter's two image-file jobs. Each answers NO, making no
// worker, without a record, a source or (unless the image is kept) a
// destination, and NO for a source that does not load.
#include "engine/ImageJobSettings.h"

// Every representation of the source written in the output type (one file,
// a folder of them, or the pages of one PDF). A resolution of 0 keeps each
// representation's own.
bool ConvertImageFormat(ImageJobSettings* settings);

// The source resized by resizeOptions, turned, mirrored and watermarked as
// the record says, and written to destination; with keepRenderedImage it
// is written nowhere and handed back in renderedImage instead. The resize
// chooses the resolution and colour model.
bool ConvertImage(ImageJobSettings* settings);
