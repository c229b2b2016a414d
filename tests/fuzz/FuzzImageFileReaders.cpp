// The WebP encoder's image-file readers (PNG, JPEG, TIFF, with their
// metadata) and the raw-profile parser fed arbitrary bytes.
#include "engine/codecs/ImageFileReaders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers' messages would drown the fuzzer's own: run with
    // -close_fd_mask=2.
    g_path = QFile::encodeName(QDir::tempPath()) + "/fuzz-reader-" + QByteArray::number(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MetadataPayload profile;
    if (ParseRawProfileText(reinterpret_cast<const char*>(data), size, &profile))
        PictureMetadataPayloadFree(&profile);

    FILE* file = std::fopen(g_path.constData(), "wb");
    if (!file)
        return 0;
    const bool written = size == 0 || std::fwrite(data, size, 1, file) == 1;
    std::fclose(file);
    if (!written)
        return 0;
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return 0;
    PictureMetadata metadata;
    PictureMetadataInit(&metadata);
    LoadPictureFromImageFile(g_path.constData(), &picture, 1, &metadata);
    PictureMetadataFree(&metadata);
    WebPPictureFree(&picture);
    unlink(g_path.constData());
    return 0;
}
