// One reader fed arbitrary bytes; READ_FUNCTION names it.
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "platform/text/word/WordMLReader.h"
#include "tests/fuzz/FuzzApplication.h"

#include <QTextDocument>

#include <cstdint>

namespace {

void readWith(bool (*read)(const QByteArray&, QTextDocument&), const QByteArray& bytes, QTextDocument& document)
{
    read(bytes, document);
}

// RTF as a file of its own, without the attachment folder of an RTFD.
void readWith(bool (*read)(const QByteArray&, QTextDocument&, const QString&), const QByteArray& bytes,
              QTextDocument& document)
{
    read(bytes, document, QString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzApplication(argc, argv);
    loadFontConfiguration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    readWith(&platform::text::READ_FUNCTION, bytes, document);
    return 0;
}
