// Runs any of the engine's eight jobs from the command line, the fields of
// its record given as flags named after them, so that each job can be set
// beside the tool a user would pick instead, on the same input:
//   bench_Jobs <job> [--field value | --flag]... [--repeat N] [source...]
// The job is named as it is called (ConvertImage, ConvertPDFToText, ...);
// the jobs of a list of sources take them after the flags. With --repeat
// the job runs N times in one process (the outputs of each call removed
// before the next): the time per call, and the descriptors, temporary files
// and memory of the process before and after. See bench/README.md.
#include "bench/BenchSupport.h"
#include "engine/AllToPDFConverter.h"
#include "engine/ImageJobs.h"
#include "engine/ImageToPDFConverter.h"
#include "engine/ImageType.h"
#include "engine/TextDocumentPDFConverter.h"
#include "pdfdecode/PDFImageJobs.h"
#include "pdfdecode/PDFTextExporter.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/Image.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The flags that take no value.
const QSet<QString> kSwitches = {
    "resizePages",        "pageNumbering",   "overwrite",        "keepRenderedImage", "multithreaded",
    "keepMetadata",       "singlePDF",       "overrideRichText", "outlinePerInput",   "noHorizontalWidening",
    "noVerticalWidening", "keepAspectRatio", "allowEnlarging",   "sharpen",           "oneFilePerPage",
};

// The command line: flags by name, then the sources. Every flag must be
// read by the job, so that a misspelt one is not silently ignored.
class Flags {
public:
    bool parse(const QStringList& arguments)
    {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString& a = arguments[i];
            if (!a.startsWith(u"--")) {
                m_sources << a;
                continue;
            }
            const QString name = a.mid(2);
            if (kSwitches.contains(name))
                m_values[name] = QStringLiteral("1");
            else if (i + 1 < arguments.size())
                m_values[name] = arguments[++i];
            else
                return false;
        }
        return true;
    }
    bool has(const QString& name) { return take(name).has_value(); }
    QString text(const QString& name, const QString& fallback = QString()) { return take(name).value_or(fallback); }
    double number(const QString& name, double fallback = 0)
    {
        const std::optional<QString> value = take(name);
        return value ? value->toDouble() : fallback;
    }
    std::int64_t integer(const QString& name, std::int64_t fallback = 0)
    {
        const std::optional<QString> value = take(name);
        return value ? value->toLongLong() : fallback;
    }
    QUrl url(const QString& name)
    {
        const std::optional<QString> value = take(name);
        return value ? QUrl::fromLocalFile(QFileInfo(*value).absoluteFilePath()) : QUrl();
    }
    QString peek(const QString& name) const { return m_values.value(name); }
    QStringList sources() const { return m_sources; }
    QStringList unread() const { return QStringList(m_values.keyBegin(), m_values.keyEnd()); }

private:
    std::optional<QString> take(const QString& name)
    {
        const auto it = m_values.find(name);
        if (it == m_values.end())
            return std::nullopt;
        const QString value = *it;
        m_values.erase(it);
        return value;
    }

    QMap<QString, QString> m_values;
    QStringList m_sources;
};

// An image type by code or by its extension ("png", "jpg", "tiff", ...).
std::int32_t imageType(const QString& value)
{
    bool number = false;
    const int code = value.toInt(&number);
    if (number)
        return code;
    const QString wanted = value.toLower() == u"jpeg" ? QStringLiteral("jpg") : value.toLower();
    for (std::int32_t type = 1; type <= kLastImageType; ++type) {
        if (ImageExtensionForType(type) == wanted)
            return type;
    }
    return 0;
}

ResizeOptions resizeOptions(Flags& f)
{
    ResizeOptions o;
    o.width = f.number("width");
    o.height = f.number("height");
    o.resize = std::uint8_t(f.integer("resize", o.width > 0 || o.height > 0 ? 1 : 0));
    o.unit = std::int32_t(f.integer("unit", SizeUnitPixels));
    o.fitMode = std::int32_t(f.integer("fitMode"));
    o.resolution = f.integer("resizeResolution");
    o.keepAspectRatio = f.has("keepAspectRatio");
    o.allowEnlarging = f.has("allowEnlarging");
    o.sharpen = f.has("sharpen");
    return o;
}

// A line of text near the bottom left and a picture at the top right of a
// 550-point preview, half transparent, as a user would place them.
WatermarkSettings watermarks(const QString& text, const QString& picture)
{
    WatermarkSettings w;
    TextWatermarkSettings& t = w.text;
    t.text = text;
    t.x1 = 30;
    t.y1 = 30;
    t.x2 = 330;
    t.y2 = 70;
    t.previewWidth = t.previewHeight = 550;
    t.font = QFont(QStringLiteral("DejaVu Sans"));
    t.fontSize = 28;
    t.colour = Qt::white;
    t.alpha = 0.8;
    t.shadow = true;
    t.shadowColour = QColor(0, 0, 0, 200);
    t.shadowBlur = 4;
    t.shadowOffsetX = 2;
    t.shadowOffsetY = -2;
    if (!picture.isEmpty())
        w.image = {420, 420, 520, 520, platform::image::Image::byReferencingFile(picture), 0.5, 1};
    return w;
}

void fillImageJob(Flags& f, ImageJobSettings& s)
{
    s.source = f.url("source");
    s.destination = f.url("destination");
    s.resizePages = f.has("resizePages");
    const QString text = f.text("textWatermark"), picture = f.text("imageWatermark");
    s.textWatermark = !text.isEmpty();
    s.imageWatermark = !picture.isEmpty();
    s.watermark = watermarks(text, picture);
    s.pageNumbering = f.has("pageNumbering");
    s.overwrite = f.has("overwrite");
    s.keepRenderedImage = f.has("keepRenderedImage");
    s.multithreaded = f.has("multithreaded");
    s.rotation = f.integer("rotation");
    s.flip = std::int32_t(f.integer("flip"));
    s.resolution = f.integer("resolution");
    s.imageType = imageType(f.text("imageType", QStringLiteral("0")));
    s.colorMode = std::int32_t(f.integer("colorMode"));
    s.imageQuality = f.number("imageQuality", 0.9);
    s.password = f.text("password");
    s.pageRangeMode = PageRangeMode(f.integer("pageRangeMode"));
    s.firstPage = f.integer("firstPage");
    s.lastPage = f.integer("lastPage");
    s.keepMetadata = f.has("keepMetadata");
    s.resizeOptions = resizeOptions(f);
    s.baseName = f.text("baseName");
}

// The kind of a source by its extension, as the file list would class it.
int fileKind(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return FileKindPDF;
    if (suffix == u"html" || suffix == u"htm" || suffix == u"webarchive")
        return FileKindWeb;
    return ImageTypeOfURL(QUrl::fromLocalFile(path)) ? FileKindImage : FileKindText;
}

SourceFileEntries sourceEntries(const Flags& f, int kind)
{
    SourceFileEntries entries;
    for (const QString& source : f.sources())
        entries << MakeSourceFileEntry(QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()),
                                       kind ? kind : fileKind(source));
    return entries;
}

// The page fields the document records share: A4 with inch margins unless told.
template <typename Record> void fillPage(Flags& f, Record& r)
{
    r.pageWidth = decltype(r.pageWidth)(f.number("pageWidth", 595));
    r.pageHeight = decltype(r.pageHeight)(f.number("pageHeight", 842));
    r.leftMargin = f.number("leftMargin", 72);
    r.rightMargin = f.number("rightMargin", 72);
    r.topMargin = f.number("topMargin", 72);
    r.bottomMargin = f.number("bottomMargin", 72);
    r.orientation = std::uint64_t(f.integer("orientation"));
    r.destination = f.url("destination");
    r.singlePDF = f.has("singlePDF");
}

// The image fields of the images and documents records.
template <typename Record> void fillImagePages(Flags& f, Record& r)
{
    r.imageQuality = f.number("imageQuality", 0.9);
    r.imageType = imageType(f.text("imageType", QStringLiteral("0")));
    r.colorMode = std::int32_t(f.integer("colorMode"));
    r.pageSizeMode = std::int32_t(f.integer("pageSizeMode"));
    r.resolutionLimit = f.integer("resolutionLimit");
    r.scalePercent = f.integer("scalePercent", 100);
    r.noHorizontalWidening = f.has("noHorizontalWidening");
    r.noVerticalWidening = f.has("noVerticalWidening");
}

// The job, its record filled from the flags; null for an unknown job.
std::function<bool()> makeJob(const QString& job, Flags& f)
{
    if (job == u"ConvertImageFormat" || job == u"ConvertImage" || job == u"ConvertPDFToImages"
        || job == u"ExtractPDFImages") {
        auto s = std::make_shared<ImageJobSettings>();
        fillImageJob(f, *s);
        bool (*run)(ImageJobSettings*) = job == u"ConvertImageFormat" ? ConvertImageFormat
            : job == u"ConvertImage"                                  ? ConvertImage
            : job == u"ConvertPDFToImages"                            ? ConvertPDFToImages
                                                                      : ExtractPDFImages;
        return [s, run] { return run(s.get()); };
    }
    if (job == u"ConvertImagesToPDF") {
        auto r = std::make_shared<ImagesToPDFConversionOptions>();
        fillPage(f, *r);
        fillImagePages(f, *r);
        r->sources = sourceEntries(f, FileKindImage);
        return [r] { return ConvertImagesToPDF(r.get()); };
    }
    if (job == u"ConvertTextDocumentsToPDF") {
        auto r = std::make_shared<ScriboraConversionOptions>();
        fillPage(f, *r);
        r->overrideRichText = f.has("overrideRichText");
        r->sources = sourceEntries(f, FileKindText);
        return [r] { return ConvertTextDocumentsToPDF(r.get()); };
    }
    if (job == u"ConvertDocumentsToPDF") {
        auto r = std::make_shared<AllToPDFConversionOptions>();
        fillPage(f, *r);
        fillImagePages(f, *r);
        r->overrideRichText = f.has("overrideRichText");
        r->outlinePerInput = f.has("outlinePerInput");
        r->sources = sourceEntries(f, 0);
        return [r] { return ConvertDocumentsToPDF(r.get()); };
    }
    if (job == u"ConvertPDFToText") {
        auto r = std::make_shared<PDFTextExportOptions>();
        r->source = f.url("source");
        r->destination = f.url("destination");
        r->baseName = f.text("baseName");
        r->extension = f.text("extension", QStringLiteral("txt"));
        r->password = f.text("password");
        r->format = std::int32_t(f.integer("format", TextExportPlainUTF8));
        r->oneFilePerPage = f.has("oneFilePerPage");
        r->pageRangeMode = std::int32_t(f.integer("pageRangeMode"));
        r->firstPage = f.integer("firstPage");
        r->lastPage = f.integer("lastPage");
        return [r] {
            try {
                return ConvertPDFToText(r.get());
            } catch (int error) {
                std::fprintf(stderr, "ConvertPDFToText threw %d\n", error);
                return false;
            }
        };
    }
    return {};
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

qsizetype openDescriptors() { return entriesOf(QStringLiteral("/proc/self/fd")).size(); }

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// What malloc holds for the program in all its arenas (mallinfo2 counts
// the main thread's alone, and the jobs run on another): what the arenas
// took from the system, less what lies free in them, plus the blocks
// mapped on their own. It grows with what a call leaks, where the resident
// size also moves with the allocator's caching.
double heapMiB()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream)
        return 0;
    malloc_info(0, stream);
    std::fclose(stream);
    const QByteArray info(text, qsizetype(size));
    std::free(text);
    // The totals follow the last arena's entries.
    const qsizetype totals = info.lastIndexOf("</heap>");
    const auto total = [&](const char* key) {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("<%1 size=\"(\\d+)\"").arg(QLatin1StringView(key)))
                  .match(QString::fromLatin1(info.mid(totals)));
        return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
    };
    const double current = total(R"(system type="current")");
    const double fast = total(R"(total type="fast" count="\d+")");
    const double rest = total(R"(total type="rest" count="\d+")");
    const double mapped = total(R"(total type="mmap" count="\d+")");
    return (current - fast - rest + mapped) / (1 << 20);
}

double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The outputs of a call: what is new in the folder that receives them.
class OutputSweeper {
public:
    explicit OutputSweeper(const QString& destination)
        : m_folder(QFileInfo(destination).isDir() ? destination : QFileInfo(destination).absolutePath())
    {
        const QStringList before = entriesOf(m_folder);
        m_before = QSet<QString>(before.begin(), before.end());
    }
    void sweep() const
    {
        for (const QString& entry : entriesOf(m_folder)) {
            if (m_before.contains(entry))
                continue;
            const QString path = QDir(m_folder).filePath(entry);
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }

private:
    QString m_folder;
    QSet<QString> m_before;
};

// The state of the process that a leak would change.
struct ProcessState {
    qsizetype descriptors = openDescriptors();
    qsizetype temporaries = entriesOf(QDir::tempPath()).size();
    double resident = residentMiB();
    double heap = heapMiB();
};

// The job called repeat times; the outputs of each call removed before the
// next (not timed). The state of the process is taken after a tenth of the
// calls (at most 10), when caches and pools have filled, half way and at
// the end: what a call leaks grows from the second to the third as much as
// from the first to the second.
int runRepeated(const std::function<bool()>& job, const QString& destination, int repeat)
{
    const OutputSweeper outputs(destination);
    const int warmUp = std::clamp(repeat / 10, 1, 10);
    const int half = warmUp + (repeat - warmUp) / 2;
    std::vector<double> seconds;
    int failures = 0;
    ProcessState states[3];
    double cpu = 0;
    for (int call = 0; call < repeat; ++call) {
        if (call == warmUp) {
            states[0] = ProcessState();
            cpu = processSeconds();
        } else if (call == half) {
            states[1] = ProcessState();
        }
        QElapsedTimer timer;
        timer.start();
        failures += job() ? 0 : 1;
        if (call >= warmUp)
            seconds.push_back(timer.nsecsElapsed() / 1e6);
        outputs.sweep();
    }
    cpu = (processSeconds() - cpu) * 1e3 / double(seconds.size());
    states[2] = ProcessState();
    std::sort(seconds.begin(), seconds.end());
    double mean = 0;
    for (const double s : seconds)
        mean += s / double(seconds.size());
    std::printf("%d calls (%d failed); per call after the first %d: median %.3f ms, mean %.3f ms, CPU %.3f ms\n",
                repeat, failures, warmUp, seconds[seconds.size() / 2], mean, cpu);
    std::printf("after %d, %d and %d calls: descriptors %lld, %lld, %lld; temporary files %lld, %lld, %lld; "
                "resident %.1f, %.1f, %.1f MiB; heap %.2f, %.2f, %.2f MiB\n",
                warmUp, half, repeat, qlonglong(states[0].descriptors), qlonglong(states[1].descriptors),
                qlonglong(states[2].descriptors), qlonglong(states[0].temporaries), qlonglong(states[1].temporaries),
                qlonglong(states[2].temporaries), states[0].resident, states[1].resident, states[2].resident,
                states[0].heap, states[1].heap, states[2].heap);
    return failures == repeat ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_Jobs <job> [--field value | --flag]... [--repeat N] [source...]\n");
        return 2;
    }
    const QString job = QString::fromLocal8Bit(argv[1]);
    // Text, web pages and watermarks need fonts and, for web pages, widgets:
    // those jobs start as the application does; the others as plain programs.
    const bool gui = job == u"ConvertImage" || job.contains(u"Text") || job == u"ConvertDocumentsToPDF";
    if (gui && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (getuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // A temporary folder of the run's own, so that leftovers show.
    QByteArray temporary = QDir::tempPath().toLocal8Bit() + "/bench_Jobs-XXXXXX";
    if (!mkdtemp(temporary.data()))
        return 1;
    qputenv("TMPDIR", temporary);
    const std::unique_ptr<QCoreApplication> app(job == u"ConvertDocumentsToPDF" ? new QApplication(argc, argv)
                                                    : gui                       ? new QGuiApplication(argc, argv)
                                                                                : new QCoreApplication(argc, argv));
    Flags flags;
    if (!flags.parse(app->arguments().mid(2))) {
        std::fprintf(stderr, "a flag without its value\n");
        return 2;
    }
    const int repeat = int(flags.integer("repeat", 1));
    const QString destination = flags.peek(QStringLiteral("destination"));
    const std::function<bool()> run = makeJob(job, flags);
    if (!run) {
        std::fprintf(stderr, "no job %s\n", qPrintable(job));
        return 2;
    }
    if (!flags.unread().isEmpty()) {
        std::fprintf(stderr, "not a field of %s: %s\n", qPrintable(job), qPrintable(flags.unread().join(u", ")));
        return 2;
    }
    int status = 0;
    bench::runOnWorker([&] { status = repeat > 1 ? runRepeated(run, destination, repeat) : (run() ? 0 : 1); });
    // Qt's runtime folder goes there too when the session names none.
    const QStringList left = entriesOf(QString::fromLocal8Bit(temporary)).filter(QRegularExpression("^(?!runtime-)"));
    if (!left.isEmpty())
        std::fprintf(stderr, "temporary files left: %s\n", qPrintable(left.join(u", ")));
    QDir(QString::fromLocal8Bit(temporary)).removeRecursively();
    return status;
}
