#pragma once
// The codec adapters' logging category (scribora.engine.codecs): what they
// say of a file they cannot read or write, or of what they leave out of
// it. Their callers hear of a failure by its code; these lines say why, for
// whoever debugs. All are warnings: shown unless the logging rules hide
// them, as the adapters have always printed them.
#include <QLoggingCategory>

struct jpeg_common_struct;

Q_DECLARE_LOGGING_CATEGORY(lcCodecs)

// libjpeg's output_message: its warnings and errors go to the category
// instead of standard error.
void LogJPEGMessage(jpeg_common_struct* info);
