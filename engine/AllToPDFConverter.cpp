#include "engine/AllToPDFConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/HTMLToPDF.h"
#include "engine/ImageToPDFConverter.h"
#include "engine/JobFrame.h"
#include "engine/MergedPDF.h"
#include "engine/PDFFinalWrite.h"
#include "engine/SeparatePDFRun.h"
#include "engine/TextDocumentPDFConverter.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfOutline.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

using platform::pdf::PdfDocument;
using platform::pdf::PdfOutline;
using platform::pdf::PdfPage;

namespace {

enum class PdfInputState { Ready, Missing, Unopenable, Refused };

struct PdfInput {
    PdfInputState state = PdfInputState::Missing;
    std::shared_ptr<PdfDocument> document;
};

PdfInput preparePdfInput(const QUrl& file, const QString& password)
{
    PdfInput input;
    if (!file.isLocalFile() || !QFileInfo::exists(file.toLocalFile()))
        return input;
    input.document = PdfDocument::open(file);
    if (!input.document) {
        input.state = PdfInputState::Unopenable;
        return input;
    }
    input.state = PdfInputState::Refused;
    if (input.document->isEncrypted() && !(input.document->unlock(password) && input.document->allowsPrinting()))
        return input;
    if (input.document->pageCount() < 1)
        return input;
    input.state = PdfInputState::Ready;
    return input;
}

// The entry's extra rotation; 0 when it is out of range or no quarter turn,
// which a page's /Rotate could not hold.
int entryAngle(const QVariantMap& entry)
{
    const int angle = entry.value(SourceFileKey::Angle).toInt();
    if (angle < -270 || angle > 270 || angle % 90 != 0)
        return 0;
    return angle;
}

void rotatePage(PdfPage& page, int angle)
{
    int rotation = page.rotation() + angle;
    if (rotation >= 360)
        rotation -= 360;
    else if (rotation <= -360)
        rotation += 360;
    page.setRotation(rotation);
}

void rotateAllPages(PdfDocument& document, int angle)
{
    if (angle == 0)
        return;
    const int count = document.pageCount();
    for (int i = 0; i < count; ++i) {
        PdfPage page = document.page(i);
        if (!page.isNull())
            rotatePage(page, angle);
    }
}

void setItemDestination(PdfOutline& item, const PdfPage& page, const QUrl& file)
{
    // The top-left corner of the page as shown.
    const QRectF box = page.isNull() ? QRectF() : page.cropBox();
    item.setDestination(page, QPointF(box.x(), box.y() + box.height()));
    item.setLabel(QString::fromStdString(GetFileNameWithoutExtension(file)));
}

void configureTextConverter(TextDocumentPDFConverter& converter, const AllToPDFConversionOptions& options,
                            bool intermediate)
{
    converter.SetOptionsFromAllToPDFOptions(options.pageWidth, options.pageHeight, options.leftMargin,
                                            options.rightMargin, options.topMargin, options.bottomMargin,
                                            options.orientation, options.documentAttributes, options.textAttributes,
                                            options.overrideRichText);
    converter.SetTextProgress(options.progress.object, options.progress.selector);
    converter.singlePDF = intermediate ? 1 : 0;
}

bool convertWebDocument(const QUrl& file, const QUrl& output, const AllToPDFConversionOptions& options,
                        const QVariantMap& documentAttributes, std::error_code& writeError)
{
    HTMLToPDF converter;
    converter.Init(options.pageWidth, options.pageHeight, options.leftMargin, options.rightMargin, options.topMargin,
                   options.bottomMargin, options.orientation, documentAttributes);
    converter.SetProgressCallbackInfo(options.progress);
    converter.SetTempDestinationURL(output);
    const bool converted = converter.SaveAsPDF(file);
    writeError = converter.WriteError();
    return converted;
}

bool convertTextDocument(const QUrl& file, const QUrl& output, const AllToPDFConversionOptions& options,
                         std::error_code& writeError)
{
    TextDocumentPDFConverter converter;
    configureTextConverter(converter, options, false);
    const bool converted = converter.ConvertTextFileToPDF(file, output);
    writeError = converter.writeError;
    return converted;
}

// The entry's "Angle" for an image; none when the entry has no angle.
std::optional<std::int64_t> imageAngle(const QVariantMap& entry)
{
    const QVariant angle = entry.value(SourceFileKey::Angle);
    return angle.isValid() ? std::optional(angle.toLongLong()) : std::nullopt;
}

void configureImageConverter(ImageToPDFConverter& converter, const AllToPDFConversionOptions& options)
{
    converter.SetImageToPDFSettings(options.imageQuality, options.imageType, options.colorMode, options.pageSizeMode,
                                    options.resolutionLimit, options.scalePercent, options.pageWidth,
                                    options.pageHeight, options.leftMargin, options.rightMargin, options.topMargin,
                                    options.bottomMargin, options.orientation, options.noHorizontalWidening != 0,
                                    options.noVerticalWidening != 0, options.documentAttributes);
    converter.SetImageToPDFProgress(options.progress.object, options.progress.selector);
}

// Separate run, one image input: its pages written to output; without a
// temporary name, or when that write fails, the pages' data is written there
// directly.
bool convertImageToOwnFile(const QVariantMap& entry, const QUrl& file, const QUrl& output,
                           const AllToPDFConversionOptions& options, std::error_code& writeError)
{
    ImageToPDFConverter converter;
    configureImageConverter(converter, options);
    const std::shared_ptr<PdfDocument> document = PdfDocument::create();
    std::uint64_t index = 0;
    if (!document || !converter.ConvertImageFileToPages(file, document.get(), &index, imageAngle(entry)))
        return false;
    // No name could be made: nowhere to write.
    if (output.isEmpty())
        return false;
    if (WritePDFThenMove(*document, output, options.documentAttributes, &writeError) == FinalWriteResult::Done)
        return true;
    return WritePDFDataToURL(*document, output, options.documentAttributes, &writeError);
}

// Separate run, one PDF input: nullopt leaves the run's result as it is.
std::optional<bool> convertPdfToOwnFile(const QVariantMap& entry, const QUrl& file, const QUrl& output,
                                        const AllToPDFConversionOptions& options, std::error_code& writeError)
{
    PdfInput input = preparePdfInput(file, entry.value(SourceFileKey::Password).toString());
    if (input.state == PdfInputState::Missing)
        return std::nullopt;
    if (input.state == PdfInputState::Unopenable)
        return false;
    const QString outputPath = output.toLocalFile();
    if (input.state == PdfInputState::Ready) {
        rotateAllPages(*input.document, entryAngle(entry));
        QFile::remove(outputPath);
        if (WritePDFThenMove(*input.document, output, options.documentAttributes, &writeError)
            == FinalWriteResult::Done)
            return true;
    }
    // Refused or unwritable: the input goes out unchanged under the output name.
    input.document.reset();
    QFile::remove(outputPath);
    return QFile::copy(file.toLocalFile(), outputPath);
}

// Merged run: what a run collects across its entries.
struct MergeState {
    std::shared_ptr<PdfDocument> merged = PdfDocument::create();
    std::shared_ptr<PdfOutline> outlineRoot = PdfOutline::create();
    int insertionIndex = 0;
    int outlineChildCount = 0;

    void addItem(const std::shared_ptr<PdfOutline>& item) { outlineRoot->insertChild(item, outlineChildCount++); }
};

// Answers whether the input added a page.
bool mergePdfInput(MergeState& state, const QVariantMap& entry, const QUrl& file, bool outlinePerInput)
{
    PdfInput input = preparePdfInput(file, entry.value(SourceFileKey::Password).toString());
    if (input.state != PdfInputState::Ready)
        return false;
    PdfDocument& document = *input.document;
    const int angle = entryAngle(entry);
    const int count = document.pageCount();
    PdfPage first;
    for (int i = 0; i < count; ++i) {
        PdfPage page = document.page(i);
        if (page.isNull())
            continue;
        if (angle != 0)
            rotatePage(page, angle);
        PdfPage inserted = state.merged->insertPage(page, state.insertionIndex);
        if (inserted.isNull())
            continue;
        if (first.isNull())
            first = inserted;
        ++state.insertionIndex;
    }
    if (first.isNull())
        return false;
    if (outlinePerInput) {
        // The input's own outline root becomes its item, so its bookmarks
        // follow nested under it.
        std::shared_ptr<PdfOutline> item = document.outlineRoot();
        if (!item)
            item = PdfOutline::create();
        setItemDestination(*item, first, file);
        state.addItem(item);
    }
    // The input goes now: its bookmarks lead to the copies of its pages,
    // which read their streams from its file.
    return true;
}

// Answers whether the image input added a page.
bool mergeImageInput(MergeState& state, const QVariantMap& entry, const QUrl& file,
                     const AllToPDFConversionOptions& options)
{
    ImageToPDFConverter converter;
    configureImageConverter(converter, options);
    const int firstPage = state.insertionIndex;
    std::uint64_t index = std::uint64_t(firstPage);
    if (!converter.ConvertImageFileToPages(file, state.merged.get(), &index, imageAngle(entry)))
        return false;
    state.insertionIndex = int(index);
    if (options.outlinePerInput) {
        auto item = PdfOutline::create();
        setItemDestination(*item, state.merged->page(firstPage), file);
        state.addItem(item);
    }
    return true;
}

// Text and web inputs: printed, text in memory and web documents to a
// temporary PDF, their non-blank pages joining the merged document. Answers
// whether the input added a page.
bool mergePrintedInput(MergeState& state, int fileType, const QUrl& file, const AllToPDFConversionOptions& options,
                       std::error_code& writeError)
{
    int firstPage = -1;
    if (fileType == FileKindWeb) {
        firstPage
            = AppendConvertedPages(*state.merged, state.insertionIndex, BlankPages::Drop, [&](const QUrl& temporary) {
                  return convertWebDocument(file, temporary, options, {}, writeError);
              }).firstPage;
    } else {
        TextDocumentPDFConverter converter;
        configureTextConverter(converter, options, true);
        QList<int> printedCharacters;
        if (const std::shared_ptr<PdfDocument> printed = converter.PrintTextFile(file, &printedCharacters))
            firstPage = AppendPages(*state.merged, state.insertionIndex, BlankPages::Drop, *printed, printedCharacters);
    }
    if (options.outlinePerInput && firstPage >= 0) {
        auto item = PdfOutline::create();
        setItemDestination(*item, state.merged->page(firstPage), file);
        state.addItem(item);
    }
    return firstPage >= 0;
}

// One entry of the merged run; answers whether it added a page.
bool mergeEntry(MergeState& state, const QVariantMap& entry, const AllToPDFConversionOptions& options,
                std::error_code& writeError)
{
    const int fileType = entry.value(SourceFileKey::FileType).toInt();
    const QUrl file = entry.value(SourceFileKey::FilePath).toUrl();
    if (IsSpecialFile(file))
        return false;
    switch (fileType) {
    case FileKindImage:
        return mergeImageInput(state, entry, file, options);
    case FileKindPDF:
        return mergePdfInput(state, entry, file, options.outlinePerInput != 0);
    case FileKindText:
    case FileKindWeb:
        return mergePrintedInput(state, fileType, file, options, writeError);
    default:
        return false;
    }
}

} // namespace

AllToPDFConverter::AllToPDFConverter(AllToPDFConversionOptions* options) : m_options(options) { }

AllToPDFConverter::~AllToPDFConverter() { m_options = nullptr; }

bool AllToPDFConverter::ConvertAllToSeparatePDFs()
{
    const AllToPDFConversionOptions& options = *m_options;
    return ConvertEntriesToOwnPDFs(
        options.sources, options.destination, options.progress, {.pollCancel = true},
        [&](const QVariantMap& entry, const QUrl& file, const QUrl& output,
            std::error_code& writeError) -> std::optional<bool> {
            switch (entry.value(SourceFileKey::FileType).toInt()) {
            case FileKindImage:
                return convertImageToOwnFile(entry, file, output, options, writeError);
            case FileKindText:
                return convertTextDocument(file, output, options, writeError);
            case FileKindPDF:
                return convertPdfToOwnFile(entry, file, output, options, writeError);
            case FileKindWeb:
                return convertWebDocument(file, output, options, options.documentAttributes, writeError);
            default:
                return std::nullopt;
            }
        },
        options.outcomes);
}

bool AllToPDFConverter::ConvertAllToSinglePDF()
{
    const AllToPDFConversionOptions& options = *m_options;
    ConversionOutcomes ignored;
    ConversionOutcomes& outcomes = options.outcomes ? *options.outcomes : ignored;
    outcomes = ConversionOutcomes(options.sources.size());
    MergeState state;
    if (!state.merged)
        return false;
    // The inputs that added pages: the final write decides their outcome.
    QList<qsizetype> contributors;
    for (qsizetype index = 0; index < options.sources.size(); ++index) {
        {
            const SourceFileEntry& entryPointer = options.sources[index];
            const QVariantMap entry = entryPointer ? *entryPointer : QVariantMap();
            ReportProgress(options.progress, ConversionProgressNextInput);
            std::error_code writeError;
            if (mergeEntry(state, entry, options, writeError))
                contributors << index;
            else
                outcomes[index].failure = ExplainFailure(entry.value(SourceFileKey::FilePath).toUrl(), writeError);
        }
        if (IsConversionCancelled(options.progress))
            return false;
    }

    if (state.merged->pageCount() == 0)
        return false;
    ReportProgress(options.progress, ConversionProgressSavingBegins);
    if (state.outlineRoot->childCount() > 0)
        state.merged->setOutlineRoot(state.outlineRoot);
    std::error_code writeError;
    const bool result = WriteFinalPDF(*state.merged, options.destination, options.documentAttributes, &writeError);
    state.merged.reset();
    for (const qsizetype index : contributors)
        outcomes[index] = result ? ConversionOutcome{options.destination, ConversionFailure::None}
                                 : ConversionOutcome{{}, FailureOfWriteError(writeError)};
    ReportProgress(options.progress, ConversionProgressSavingEnds);
    return result;
}

bool ConvertDocumentsToPDF(AllToPDFConversionOptions* options)
{
    if (!options || !IsJobFileURL(options->destination))
        return false;
    return RunJobFrame([options] {
        AllToPDFConverter converter(options);
        return options->singlePDF ? converter.ConvertAllToSinglePDF() : converter.ConvertAllToSeparatePDFs();
    });
}
