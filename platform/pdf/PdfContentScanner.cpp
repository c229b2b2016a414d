/*
 * Joins a page's content streams into one stream of a scratch qpdf document and feeds it through
 * qpdf's content parser, turning qpdf's callbacks into the operand stack and operator callbacks
 * that PdfContentScanner offers. Impl receives each parsed object. Operands are wrapped and
 * pushed, and operators run their registered callback and then empty the stack, so a callback must
 * pop its operands while it runs. Operands between BI and ID are held apart and become the
 * dictionary of the next inline image, which is pushed as a stream. scan() builds a fresh scratch
 * document, reads the content through a size-bounded buffer and reports whether the parse was
 * whole.
 */
#include "platform/pdf/PdfContentScanner.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfLog_p.h"
#include "platform/pdf/PdfObject_p.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <map>
#include <string>
#include <vector>

namespace platform::pdf {

namespace {

// Inline images abbreviate their filter keys and names; streams spell them
// out.
const std::map<std::string, std::string> kInlineKeys = {{"/F", "/Filter"}, {"/DP", "/DecodeParms"}};
// A name missing from this table is kept as it stands by spelledOut.
const std::map<std::string, std::string> kInlineFilters = {
    {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"}, {"/Fl", "/FlateDecode"},
    {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
};

// A single name is swapped for its full form when the table has one. An array is rebuilt item by
// item, nested arrays included, so [/AHx /Fl] becomes [/ASCIIHexDecode /FlateDecode]. Any other
// object is returned unchanged.
QPDFObjectHandle spelledOut(QPDFObjectHandle filter)
{
    if (filter.isName()) {
        const auto full = kInlineFilters.find(filter.getName());
        return full == kInlineFilters.end() ? filter : QPDFObjectHandle::newName(full->second);
    }
    if (filter.isArray()) {
        QPDFObjectHandle names = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle item : filter.aitems())
            names.appendItem(spelledOut(item));
        return names;
    }
    return filter;
}

// The dictionary of an inline image from the operands between BI and ID,
// taken as pairs of a name and a value (a pair without a name is dropped).
QPDFObjectHandle inlineDictionary(std::vector<QPDFObjectHandle> operands)
{
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    // Reads the operands two at a time. With five operands only pairs 0–1 and 2–3 are read, and
    // the fifth has no value. The bound i + 1 < size also holds on an empty vector, since 1 < 0 is
    // false.
    for (size_t i = 0; i + 1 < operands.size(); i += 2) {
        // A pair whose first operand is not a name is skipped whole, so the reading stays two by
        // two.
        if (!operands[i].isName())
            continue;
        const std::string key = operands[i].getName();
        const auto full = kInlineKeys.find(key);
        // Only the abbreviated key /F counts as a filter here; its value's names are spelled out,
        // while /DP is renamed with its value kept as is.
        const bool filter = full != kInlineKeys.end() && full->second == "/Filter";
        dictionary.replaceKey(full == kInlineKeys.end() ? key : full->second,
                              filter ? spelledOut(operands[i + 1]) : operands[i + 1]);
    }
    return dictionary;
}

// The page's content streams one after another, a line break between two
// (qpdf's own concatenation holds all of them, whatever their size, twice
// over). False when one could not be read or the buffer overflowed.
bool pipePageContents(QPDFObjectHandle page, BoundedBuffer& buffer)
{
    // Each stream is decoded into the same buffer. A line feed goes between two streams unless the
    // previous one already ended in one, so the last token of one stream cannot run into the first
    // token of the next.
    for (QPDFObjectHandle part : QPDFPageObjectHelper(page).getPageContents()) {
        if (buffer.count() > 0 && !buffer.bytes().endsWith('\n')) // a count alone always takes one
            buffer.write(reinterpret_cast<const unsigned char*>("\n"), 1);
        // qpdf_dl_specialized decodes general and specialized filters but not lossy image ones.
        // Once the bound is passed, the overflow check stops reading further streams.
        if (!part.pipeStreamData(&buffer, 0, qpdf_dl_specialized) || buffer.overflowed())
            return false;
    }
    return true;
}

} // namespace

// The callbacks qpdf's parser calls; scanner and info are what each operator callback receives.
struct PdfContentScanner::Impl : QPDFObjectHandle::ParserCallbacks {
    PdfContentScanner* scanner = nullptr;
    void* info = nullptr;
    std::shared_ptr<PdfDocument> document;
    QPDFObjectHandle page;
    std::map<std::string, OperatorCallback> callbacks;
    // The operands since the last operator, each wrapped with scratch as its owner.
    std::vector<PdfObject> stack;
    // Holds the content's operands and the streams of its inline images.
    std::shared_ptr<QPDF> scratch;
    // Between BI and ID: the operands of an inline image's dictionary.
    bool readingInlineDictionary = false;
    // Cleared at BI and turned into a dictionary at ID.
    std::vector<QPDFObjectHandle> inlineOperands;
    // Built at ID and consumed by the inline image object that follows. qpdf reports that object
    // before the EI operator, so the image is on the stack when EI's callback runs.
    QPDFObjectHandle inlineImageDictionary;

    // Operators are tested first so that BI and ID are always handled. While between them,
    // operands are set aside and never reach the stack.
    void handleObject(QPDFObjectHandle object) override
    {
        if (object.isOperator())
            handleOperator(object.getOperatorValue());
        else if (readingInlineDictionary)
            inlineOperands.push_back(object);
        else if (object.isInlineImage())
            stack.push_back(wrapObject(inlineImage(object.getInlineImageValue()), scratch));
        else
            stack.push_back(wrapObject(object, scratch));
    }

    void handleOperator(const std::string& name)
    {
        // BI and ID never reach a callback.
        if (name == "BI") {
            readingInlineDictionary = true;
            inlineOperands.clear();
        } else if (name == "ID") {
            inlineImageDictionary = inlineDictionary(inlineOperands);
            readingInlineDictionary = false;
        } else if (const auto callback = callbacks.find(name); callback != callbacks.end()) {
            // Runs while the operands are still on the stack.
            callback->second(*scanner, info);
        }
        // The stack is cleared after every operator, so operands the callback did not pop are
        // dropped.
        stack.clear();
    }

    // The image's raw bytes become a stream in scratch, with the dictionary built at ID copied
    // onto it. The dictionary is then reset, so a later image gets only what its own BI…ID gives.
    QPDFObjectHandle inlineImage(const std::string& data)
    {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(scratch.get(), data);
        if (inlineImageDictionary.isDictionary())
            for (const auto& [key, value] : inlineImageDictionary.ditems())
                stream.getDict().replaceKey(key, value);
        inlineImageDictionary = QPDFObjectHandle();
        return stream;
    }

    // Content cut short: a stream that could not be read, or an inline
    // image that the end of the content cuts.
    void handleEOF() override { cutShort = cutShort || readingInlineDictionary; }
    // scan() sets this from the piping, and handleEOF can only raise it. It ends true when a
    // stream failed to read or when parsing ended between BI and ID.
    bool cutShort = false;
};

// A page with no document, or one its document does not list, leaves d->page uninitialised, and
// scan() then answers false.
PdfContentScanner::PdfContentScanner(const PdfPage& page, void* info) : d(std::make_unique<Impl>())
{
    d->scanner = this;
    d->info = info;
    d->document = page.document();
    if (d->document)
        d->page = d->document->impl().pageObject(page);
}

PdfContentScanner::~PdfContentScanner() = default;

void PdfContentScanner::setOperatorCallback(const QByteArray& name, OperatorCallback callback)
{
    // A later callback for the same name replaces the earlier one.
    d->callbacks[name.toStdString()] = callback;
}

bool PdfContentScanner::scan()
{
    if (!d->page.isInitialized())
        return false;
    try {
        // A fresh scratch document on each scan owns the joined stream and every wrapped operand.
        d->scratch = newEmptyQpdf();
        if (!d->scratch)
            return false;
        QPDFObjectHandle stream;
        {
            // The buffer lives only in this block, so its bytes are released once the stream holds
            // its own string.
            BoundedBuffer content(kMaxContentBytes);
            // A failed read is remembered and the content read so far is still parsed, so
            // callbacks run for it.
            d->cutShort = !pipePageContents(d->page, content);
            if (content.overflowed()) {
                qCInfo(lcPdf) << "page content above" << kMaxContentBytes << "bytes not read";
                return false;
            }
            stream = QPDFObjectHandle::newStream(d->scratch.get(), content.bytes().toStdString());
        }
        QPDFObjectHandle::parseContentStream(stream, d.get());
        // Any warning qpdf raised on scratch while parsing, such as for a bad token, makes the
        // scan count as failed, even though callbacks have already run.
        return !d->scratch->anyWarnings() && !d->cutShort;
    } catch (const std::exception& error) {
        qCInfo(lcPdf) << "page content not read through:" << error.what();
        return false;
    }
}

// Decodes the streams only to count them. A read failure before the bound is reached answers
// false, as an exception does.
bool PdfContentScanner::holdsTooMuchContent(const PdfPage& page)
{
    const std::shared_ptr<PdfDocument> document = page.document();
    if (!document)
        return false;
    try {
        BoundedBuffer counter(kMaxContentBytes, false);
        pipePageContents(document->impl().pageObject(page), counter);
        return counter.overflowed();
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page content not measured:" << e.what();
        return false;
    }
}

std::optional<PdfObject> PdfContentScanner::popObject()
{
    if (d->stack.empty())
        return std::nullopt;
    PdfObject top = d->stack.back();
    d->stack.pop_back();
    return top;
}

std::optional<PdfDictionary> PdfContentScanner::popDictionary()
{
    const std::optional<PdfObject> top = popObject();
    // A top of another type is popped all the same, so the stack stays in step with the operands
    // consumed.
    return top ? top->asDictionary() : std::nullopt;
}

std::optional<PdfStream> PdfContentScanner::popStream()
{
    const std::optional<PdfObject> top = popObject();
    return top ? top->asStream() : std::nullopt;
}

} // namespace platform::pdf
