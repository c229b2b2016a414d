#pragma once
// Private to platform/pdf: where qpdf writes a PDF file. qpdf hands its
// writer's output over a few bytes at a time; through the C library each
// piece takes the stream's lock (in a program with threads, an atomic
// operation), here it is a copy into a buffer written out in large blocks.
//
// A failed write never throws: qpdf's writer finishes its pipelines from
// destructors, where an exception would end the program. The first error is
// kept, what follows is dropped, and close() reports it.
#include <qpdf/Pipeline.hh>

#include <QString>

#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace platform::pdf {

class PdfFileOutput : public Pipeline {
public:
    // Creates a new file of a unique name in folder, starting with prefix;
    // null (and error set) when it cannot be made.
    static std::unique_ptr<PdfFileOutput> createUnique(const QString& folder, const QString& prefix,
                                                       std::error_code& error);
    // Closes the file if close() was not called.
    ~PdfFileOutput() override;
    PdfFileOutput(const PdfFileOutput&) = delete;
    PdfFileOutput& operator=(const PdfFileOutput&) = delete;

    void write(unsigned char const* data, size_t length) override;
    // Writes nothing yet (see close()).
    void finish() override;
    // Writes what is left and closes the file; false when any of it could
    // not be written, with the first error in error().
    bool close();
    std::error_code error() const { return m_error; }
    QString path() const { return m_path; }

private:
    PdfFileOutput(int descriptor, QString path);
    void writeOut(unsigned char const* data, size_t length);
    void flush();

    int m_descriptor = -1;
    QString m_path;
    std::vector<unsigned char> m_buffer;
    size_t m_used = 0;
    std::error_code m_error;
};

} // namespace platform::pdf
