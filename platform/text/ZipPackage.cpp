/*
 * Opens a zip archive from a file path or from an in-memory copy through libzip, and reads single
 * entries only after their declared sizes, encryption and a running total pass the ZipLimits
 * checks. Both open and fromData pass the archive to adopt. adopt wraps it in a Handle that owns
 * the zip_t and any buffer it reads from, and it refuses archives with too many entries. Every
 * successful read adds its size to m_totalRead, so each later read from the same package has a
 * smaller budget.
 */
#include "platform/text/ZipPackage.h"

#include <QFile>

#include <zip.h>

namespace platform::text {

namespace {

// The compression-ratio test applies only to entries that inflate to more than 1 MiB (1048576
// bytes).
constexpr qint64 kRatioCheckFrom = 1024 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;

} // namespace

struct ZipPackage::Handle {
    zip_t* archive = nullptr;
    QByteArray data; // the buffer a package made from memory reads from
    ~Handle()
    {
        // The destructor body runs before the members are destroyed, so the archive is discarded
        // while data, the buffer its source reads, is still alive.
        if (archive)
            zip_discard(archive);
    }
};

ZipPackage::ZipPackage(std::unique_ptr<Handle> handle, const ZipLimits& limits)
    : m_handle(std::move(handle)), m_limits(limits)
{
}

ZipPackage::~ZipPackage() = default;

std::unique_ptr<ZipPackage> ZipPackage::adopt(void* archive, QByteArray data, const ZipLimits& limits)
{
    auto handle = std::make_unique<Handle>();
    handle->archive = static_cast<zip_t*>(archive);
    handle->data = std::move(data);
    const zip_int64_t count = zip_get_num_entries(handle->archive, 0);
    // A negative count means libzip could not tell. On refusal the handle dies here, which also
    // discards the archive.
    if (count < 0 || count > limits.maxEntries)
        return nullptr;
    return std::unique_ptr<ZipPackage>(new ZipPackage(std::move(handle), limits));
}

std::unique_ptr<ZipPackage> ZipPackage::open(const QString& path, const ZipLimits& limits)
{
    const QByteArray native = QFile::encodeName(path);
    int error = 0;
    zip_t* archive = zip_open(native.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return nullptr;
    return adopt(archive, {}, limits);
}

std::unique_ptr<ZipPackage> ZipPackage::fromData(const QByteArray& data, const ZipLimits& limits)
{
    // The source reads the copy the handle keeps alive, not the caller's.
    QByteArray copy = data;
    // detach gives copy storage of its own, and moving it into the handle later keeps that same
    // pointer valid for the source.
    copy.detach();
    zip_error_t error;
    zip_error_init(&error);
    // The last flag 0 tells libzip not to free the buffer, because the QByteArray keeps ownership.
    zip_source_t* source = zip_source_buffer_create(copy.constData(), zip_uint64_t(copy.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!archive) {
        // A source that failed to open is still the caller's to free.
        zip_source_free(source);
        return nullptr;
    }
    return adopt(archive, std::move(copy), limits);
}

qint64 ZipPackage::indexOf(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = zip_name_locate(m_handle->archive, utf8.constData(), 0);
    // The exact name wins, and only then is a case-insensitive match tried, so "Content.xml"
    // reaches "content.xml" only when no exact "Content.xml" exists.
    if (index < 0)
        index = zip_name_locate(m_handle->archive, utf8.constData(), ZIP_FL_NOCASE);
    return index;
}

bool ZipPackage::contains(const QString& name) const { return indexOf(name) >= 0; }

QStringList ZipPackage::names() const
{
    QStringList list;
    const zip_int64_t count = zip_get_num_entries(m_handle->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(m_handle->archive, zip_uint64_t(i), 0))
            list << QString::fromUtf8(name);
    }
    return list;
}

std::optional<QByteArray> ZipPackage::read(const QString& name)
{
    const qint64 index = indexOf(name);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_handle->archive, zip_uint64_t(index), 0, &stat) != 0)
        return std::nullopt;
    if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
        return std::nullopt;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return std::nullopt;
    // For example, with a 256 MiB total and 250 MiB already read, limit is 6 MiB, so a 10 MiB
    // entry is refused even though it is under maxEntryBytes.
    const qint64 remaining = m_limits.maxTotalBytes - m_totalRead;
    const qint64 limit = std::min(m_limits.maxEntryBytes, remaining);
    if (stat.size > zip_uint64_t(limit))
        return std::nullopt;
    const qint64 size = qint64(stat.size);
    // For example, a 2 MiB (2097152-byte) entry stored in 4096 bytes gives 4096 × 500 = 2048000,
    // which is less than the size, so it is refused.
    if (size > kRatioCheckFrom && qint64(stat.comp_size) * m_limits.maxRatio < size)
        return std::nullopt;

    zip_file_t* file = zip_fopen_index(m_handle->archive, zip_uint64_t(index), 0);
    if (!file)
        return std::nullopt;
    // The declared size is only a claim: never take more bytes than it says.
    QByteArray bytes;
    bool ok = true;
    while (true) {
        // Asks for one byte past the declared size. With size 100 the first call requests 101
        // bytes; getting 101 means the entry is larger than it claims.
        const qint64 chunk = std::min<qint64>(kReadChunk, size - bytes.size() + 1);
        const qsizetype at = bytes.size();
        bytes.resize(at + chunk);
        const zip_int64_t got = zip_fread(file, bytes.data() + at, zip_uint64_t(chunk));
        if (got < 0) {
            ok = false;
            break;
        }
        bytes.resize(at + got);
        if (bytes.size() > size) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
    }
    zip_fclose(file);
    // An entry that inflates to fewer bytes than declared also fails.
    if (!ok || bytes.size() != size)
        return std::nullopt;
    // Only reads that succeed count against maxTotalBytes.
    m_totalRead += size;
    return bytes;
}

} // namespace platform::text
