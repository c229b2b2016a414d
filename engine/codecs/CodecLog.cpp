/*
 * Sends codec messages, libjpeg's formatted ones included, to one warning-level logging category.
 */
#include "engine/codecs/CodecLog.h"

#include <cstdio>
#include <jpeglib.h>

Q_LOGGING_CATEGORY(lcCodecs, "scribora.engine.codecs", QtWarningMsg)

void LogJPEGMessage(jpeg_common_struct* info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    qCWarning(lcCodecs, "%s", message);
}
