#include "platform/pdf/PdfFileOutput_p.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::pdf {

namespace {

// A few system calls for a document of some megabytes, little memory for
// the one file being written.
constexpr size_t kBufferBytes = 256 * 1024;

std::error_code lastError() { return std::error_code(errno ? errno : EIO, std::generic_category()); }

} // namespace

std::unique_ptr<PdfFileOutput> PdfFileOutput::createUnique(const QString& folder, const QString& prefix,
                                                           std::error_code& error)
{
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(prefix)) + "XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = lastError();
        return nullptr;
    }
    return std::unique_ptr<PdfFileOutput>(new PdfFileOutput(descriptor, QFile::decodeName(pattern)));
}

PdfFileOutput::PdfFileOutput(int descriptor, QString path)
    : Pipeline("file", nullptr), m_descriptor(descriptor), m_path(std::move(path)), m_buffer(kBufferBytes)
{
}

PdfFileOutput::~PdfFileOutput()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void PdfFileOutput::writeOut(unsigned char const* data, size_t length)
{
    while (length > 0 && !m_error) {
        const ssize_t written = ::write(m_descriptor, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_error = written < 0 ? lastError() : std::make_error_code(std::errc::io_error);
            return;
        }
        data += written;
        length -= size_t(written);
    }
}

void PdfFileOutput::flush()
{
    writeOut(m_buffer.data(), m_used);
    m_used = 0;
}

void PdfFileOutput::write(unsigned char const* data, size_t length)
{
    if (m_error)
        return;
    if (m_used + length > m_buffer.size()) {
        flush();
        if (length >= m_buffer.size()) {
            writeOut(data, length);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, data, length);
    m_used += length;
}

void PdfFileOutput::finish()
{
    // qpdf finishes its pipelines after every stream, down to this one:
    // what is buffered is written when the buffer is full, or by close().
}

bool PdfFileOutput::close()
{
    if (m_descriptor < 0)
        return false;
    flush();
    // Written data can still fail to reach the disk (a network volume, a
    // quota counted late): close reports that.
    if (::close(m_descriptor) != 0 && !m_error)
        m_error = lastError();
    m_descriptor = -1;
    return !m_error;
}

} // namespace platform::pdf
