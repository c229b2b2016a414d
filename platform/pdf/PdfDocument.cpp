/*
 * Implements PdfDocument on qpdf: opening a file or bytes with password handling and permissions,
 * listing, inserting, removing and resizing pages, and writing to a file or to bytes. Impl holds
 * the qpdf document plus caches derived from it: the page list and its object-to-index map, a
 * Poppler document and a page text process. markModified drops whichever of these an edit makes
 * stale, and the accessors rebuild them on next use. Pages taken from another document keep that
 * document's qpdf alive through Impl::sources, and insertedPages maps each source page to its
 * copies. A file is written to a temporary file beside the target, which replaces the target by
 * rename only when every step succeeded.
 */
#include "platform/pdf/PdfDocument.h"

#include "platform/DictionaryKeys.h"
#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfFileOutput_p.h"
#include "platform/pdf/PdfInputSource_p.h"
#include "platform/pdf/PdfLog_p.h"
#include "platform/pdf/PdfPageBoxes_p.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <poppler/qt6/poppler-qt6.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>

namespace platform::pdf {

namespace {

// What qpdf repaired or found damaged, which it keeps to itself.
void logWarnings(QPDF& qpdf)
{
    // qpdf's warning list is read here because newQpdf suppresses their printing.
    for (const QPDFExc& warning : qpdf.getWarnings())
        qCInfo(lcPdf) << "qpdf:" << warning.what();
}

// qpdf decides itself whether a password is the user or the owner one.
std::shared_ptr<QPDF> newQpdf()
{
    auto qpdf = std::make_shared<QPDF>();
    qpdf->setSuppressWarnings(true);
    return qpdf;
}

quint64 newDocumentId()
{
    // Atomic, so documents made on different threads get distinct ids counting up from 1.
    static std::atomic<quint64> next{1};
    return next++;
}

enum class OpenResult { Ok, NeedsPassword, Failed };

struct Opened {
    OpenResult result = OpenResult::Failed;
    std::shared_ptr<QPDF> qpdf;
};

// Reads the document's objects from its file or data with a password.
Opened readObjects(const PdfDocument::Impl& impl, const std::string& password)
{
    // A fresh qpdf for every attempt, so a wrong password leaves the document's current objects
    // untouched.
    auto qpdf = newQpdf();
    try {
        // The data is read where it is (the source keeps it alive for as
        // long as copies of the document's streams read from it).
        const std::shared_ptr<PdfInputSource> source
            = impl.path.isEmpty() ? PdfInputSource::fromData(impl.data) : PdfInputSource::open(impl.path);
        // An empty path means the document came from bytes.
        if (!source) {
            qCInfo(lcPdf) << impl.path << "not opened for reading";
            return {};
        }
        qpdf->processInputSource(source, password.c_str());
        // Parsing the page tree up front turns a file without one into a
        // failure here instead of empty answers later.
        qpdf->getAllPages();
        // Like the page tree, a missing root throws here rather than later.
        qpdf->getRoot();
    } catch (const QPDFExc& e) {
        // The password did not open the file: not a failure but a locked document.
        if (e.getErrorCode() == qpdf_e_password)
            return {OpenResult::NeedsPassword, nullptr};
        qCInfo(lcPdf) << "PDF not opened:" << e.what();
        return {};
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "PDF not opened:" << e.what();
        return {};
    }
    // Warnings are logged only for a successful read.
    logWarnings(*qpdf);
    return {OpenResult::Ok, std::move(qpdf)};
}

bool ownerPasswordMatched(QPDF& qpdf)
{
    try {
        // Only an encrypted document can have matched an owner password. Reading a damaged
        // encryption dictionary may throw, which counts as no match.
        return qpdf.isEncrypted() && qpdf.ownerPasswordMatched();
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "encryption unreadable, owner password taken as not given:" << e.what();
        return false;
    }
}

// Makes objects read with password the document's own.
void adopt(PdfDocument::Impl& impl, std::shared_ptr<QPDF> qpdf, const std::string& password)
{
    // encrypted is only ever raised, so a document that once needed a password stays marked
    // encrypted.
    impl.qpdf = std::move(qpdf);
    impl.password = password;
    impl.locked = false;
    try {
        impl.encrypted = impl.encrypted || impl.qpdf->isEncrypted();
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "encryption unreadable:" << e.what();
    }
    impl.ownerPasswordMatched = ownerPasswordMatched(*impl.qpdf);
    // Drops every cache built from the old objects. modified is then cleared because the objects
    // are exactly as read from the source.
    impl.markModified();
    impl.modified = false;
}

// Where PDF readers look for the header.
bool hasPdfHeader(const QByteArray& head) { return head.left(1024).contains("%PDF-"); }

// Passwords are bytes in the file; try the encodings a user's text may have
// been written with.
std::vector<std::string> passwordCandidates(const QString& password)
{
    // Tries PDFDocEncoding first when the text converts, then UTF-8 when it differs, then Latin-1
    // when it differs from both. "abc" gives a single candidate. "é" gives its one PDFDocEncoding
    // byte, then its two UTF-8 bytes; its Latin-1 byte equals the first and is not tried again.
    std::vector<std::string> out;
    const std::string utf8 = password.toStdString();
    std::string pdfDoc;
    if (QUtil::utf8_to_pdf_doc(utf8, pdfDoc))
        out.push_back(pdfDoc);
    if (out.empty() || out.front() != utf8)
        out.push_back(utf8);
    const QByteArray latin1 = password.toLatin1();
    const std::string l1(latin1.constData(), size_t(latin1.size()));
    if (l1 != utf8 && (out.size() < 2 || out.front() != l1))
        out.push_back(l1);
    return out;
}

std::string passwordBytes(const QString& password)
{
    // Writing uses one encoding: PDFDocEncoding when the text converts, otherwise UTF-8.
    const std::string utf8 = password.toStdString();
    std::string pdfDoc;
    return QUtil::utf8_to_pdf_doc(utf8, pdfDoc) ? pdfDoc : utf8;
}

bool optionBool(const QVariantMap& options, QLatin1StringView key, bool fallback)
{
    const auto it = options.constFind(QString(key));
    // An absent key or an invalid value gives the fallback.
    return it == options.constEnd() || !it->isValid() ? fallback : it->toBool();
}

// The time a reproducible build gives its outputs (SOURCE_DATE_EPOCH, in
// seconds since 1970), as a PDF date; empty when none is set.
std::string reproducibleDate()
{
    bool valid = false;
    const qint64 seconds = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&valid);
    // A value that is not a whole number, or is negative, counts as unset.
    if (!valid || seconds < 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'"))
        .toStdString();
}

// Sets the /Info entries of the write options and, in a reproducible build,
// the dates the document has to that build's time and no identifier of its
// own (the writer derives one from the contents); remembers the old values
// so that the document itself is left as it was.
class InfoOverride {
public:
    // Each option that converts to text replaces its /Info entry, and set records the old value
    // first.
    InfoOverride(QPDF& qpdf, const QVariantMap& options, const std::string& date) : m_qpdf(qpdf)
    {
        static const std::pair<QLatin1StringView, const char*> map[] = {
            {keys::kCGPDFContextTitle, "/Title"},     {keys::kCGPDFContextAuthor, "/Author"},
            {keys::kCGPDFContextSubject, "/Subject"}, {keys::kCGPDFContextKeywords, "/Keywords"},
            {keys::kCGPDFContextCreator, "/Creator"},
        };
        for (const auto& [option, key] : map) {
            const auto it = options.constFind(QString(option));
            if (it != options.constEnd() && it->canConvert<QString>())
                set(key, QPDFObjectHandle::newUnicodeString(it->toString().toStdString()));
        }
        // Without a reproducible date, the dates and /ID stay as they are.
        if (date.empty())
            return;
        QPDFObjectHandle info = qpdf.getTrailer().getKey("/Info");
        // Only dates the document already has are rewritten; none are added.
        for (const char* key : {"/CreationDate", "/ModDate"})
            if (info.isDictionary() && info.hasKey(key))
                set(key, QPDFObjectHandle::newString(date));
        // /ID is taken out for the write so the writer makes one, and the destructor puts the old
        // one back.
        m_trailer = qpdf.getTrailer();
        m_oldId = m_trailer.getKey("/ID");
        m_trailer.removeKey("/ID");
    }
    ~InfoOverride()
    {
        try {
            // Restores in reverse, so a key set twice ends with its first old value; a key that
            // was absent is removed again.
            for (auto it = m_old.rbegin(); it != m_old.rend(); ++it) {
                if (it->second.isInitialized())
                    m_info.replaceKey(it->first, it->second);
                else
                    m_info.removeKey(it->first);
            }
            // When /Info was not a dictionary, the original object goes back into the trailer, or
            // the key is removed when there was none.
            if (m_replacedInfo) {
                if (m_oldInfo.isInitialized() && !m_oldInfo.isNull())
                    m_trailer.replaceKey("/Info", m_oldInfo);
                else
                    m_trailer.removeKey("/Info");
            }
            if (m_oldId.isInitialized() && !m_oldId.isNull())
                m_trailer.replaceKey("/ID", m_oldId);
        } catch (const std::exception& e) {
            qCInfo(lcPdf) << "document information not restored after writing:" << e.what();
        }
    }
    InfoOverride(const InfoOverride&) = delete;
    InfoOverride& operator=(const InfoOverride&) = delete;

private:
    void set(const char* key, QPDFObjectHandle value)
    {
        // The first call reads /Info. A missing or non-dictionary /Info is replaced for the write
        // by a new indirect dictionary, and m_replacedInfo marks that the old value must return.
        if (!m_info.isInitialized()) {
            m_trailer = m_qpdf.getTrailer();
            m_info = m_trailer.getKey("/Info");
            if (!m_info.isDictionary()) {
                m_oldInfo = m_info;
                m_replacedInfo = true;
                m_info = m_qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                m_trailer.replaceKey("/Info", m_info);
            }
        }
        // An uninitialised handle records that the key was absent.
        m_old.emplace_back(key, m_info.hasKey(key) ? m_info.getKey(key) : QPDFObjectHandle());
        m_info.replaceKey(key, std::move(value));
    }

    QPDF& m_qpdf;
    QPDFObjectHandle m_trailer, m_info, m_oldInfo, m_oldId;
    bool m_replacedInfo = false;
    std::vector<std::pair<std::string, QPDFObjectHandle>> m_old;
};

// qpdf writes the trailer's /Size with its own count, but only when the key is
// there: a damaged input without one would be written out as damaged.
void mendTrailer(QPDF& qpdf)
{
    QPDFObjectHandle trailer = qpdf.getTrailer();
    if (trailer.isDictionary() && !trailer.getKey("/Size").isInteger())
        trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(0));
}

void applySecurity(QPDFWriter& writer, const QVariantMap& options)
{
    // Nothing is set without a user or owner password. An empty owner password takes the user's.
    if (!PdfDocument::optionsEncrypt(options))
        return;
    const QString user = options.value(QString(keys::kCGPDFContextUserPassword)).toString();
    QString owner = options.value(QString(keys::kCGPDFContextOwnerPassword)).toString();
    if (owner.isEmpty())
        owner = user;
    // Printing and copying are allowed unless an option says otherwise.
    const bool print = optionBool(options, keys::kCGPDFContextAllowsPrinting, true);
    const bool copy = optionBool(options, keys::kCGPDFContextAllowsCopying, true);
    const std::string u = passwordBytes(user), o = passwordBytes(owner);
    const int keyLength = options.value(QString(keys::kCGPDFContextEncryptionKeyLength), 128).toInt();
    // 40 selects R2 parameters: printing and extraction follow the options, and modifying and
    // annotating are allowed.
    if (keyLength == 40) {
        writer.setR2EncryptionParametersInsecure(u.c_str(), o.c_str(), print, true, copy, true);
    } else {
        // Any other length, the default 128 included, selects R4 with AES and encrypted metadata.
        // Copying governs both extraction flags, and assembling, annotating, form filling and
        // other edits are allowed.
        writer.setR4EncryptionParametersInsecure(u.c_str(), o.c_str(), copy, copy, true, true, true, true,
                                                 print ? qpdf_r3p_full : qpdf_r3p_none, true, true);
    }
}

} // namespace

// ---- Impl ----

PdfDocument::Impl::Impl() : id(newDocumentId()) { }
PdfDocument::Impl::~Impl() = default;

void PdfDocument::Impl::markModified(bool pagesChanged, bool textsChanged)
{
    modified = true;
    m_popplerValid = false;
    m_poppler.reset();
    m_pageTextProcess.reset();
    if (textsChanged) {
        m_pageTextsValid = false;
        m_pageTexts.clear();
    }
    if (pagesChanged) {
        m_pagesValid = false;
        m_pages.clear();
        m_pageIndex.clear();
    }
}

// When the page list is already built, the appended page is added at its end with the next index
// instead of rebuilding the list. When the list was not built, or the object is already in it
// (emplace fails), the whole list is dropped for rebuilding.
void PdfDocument::Impl::markPageAppended(const QPDFObjectHandle& page)
{
    const bool listed = m_pagesValid;
    markModified(false, false);
    if (listed && m_pageIndex.emplace(page.getObjGen(), int(m_pages.size())).second)
        m_pages.push_back(page);
    else
        markModified(true, false);
}

const std::vector<QPDFObjectHandle>& PdfDocument::Impl::pages() const
{
    if (m_pagesValid)
        return m_pages;
    // The list is rebuilt from qpdf. A page tree that throws counts as no pages and is marked
    // valid anyway, so the failing read is not repeated before the next change.
    m_pages.clear();
    m_pageIndex.clear();
    if (qpdf) {
        try {
            m_pages = qpdf->getAllPages();
        } catch (const std::exception& e) {
            qCInfo(lcPdf) << "page tree unreadable, taken as no pages:" << e.what();
            m_pages.clear();
        }
    }
    // An object listed twice keeps its first index, since emplace leaves an existing key alone.
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pageIndex.emplace(m_pages[i].getObjGen(), int(i));
    m_pagesValid = true;
    return m_pages;
}

int PdfDocument::Impl::indexOf(QPDFObjGen page) const
{
    // Called to build m_pageIndex if needed; an object not in the list answers -1.
    pages();
    const auto it = m_pageIndex.find(page);
    return it == m_pageIndex.end() ? -1 : it->second;
}

QPDFObjectHandle PdfDocument::Impl::pageObject(QPDFObjGen page) const
{
    const int index = indexOf(page);
    return index < 0 ? QPDFObjectHandle() : m_pages[size_t(index)];
}

QPDFObjectHandle PdfDocument::Impl::pageObject(const PdfPage& page) const
{
    const auto doc = page.document();
    // A page of another document, or of none, gives no object, even when its object numbers exist
    // here.
    if (!doc || &doc->impl() != this)
        return QPDFObjectHandle();
    return pageObject(QPDFObjGen(page.objectId(), page.generation()));
}

QPDFObjGen PdfDocument::Impl::copyOf(quint64 sourceId, QPDFObjGen sourcePage) const
{
    // One source page can have several copies here. The first still in the page list is answered,
    // so a removed copy is passed over; with none, a default QPDFObjGen.
    const auto [first, end] = insertedPages.equal_range({sourceId, sourcePage});
    for (auto it = first; it != end; ++it) {
        if (indexOf(it->second) >= 0)
            return it->second;
    }
    return QPDFObjGen();
}

void PdfDocument::Impl::keepSourcesOf(const Impl& source)
{
    if (source.sources.empty() && source.insertedPages.empty())
        return;
    // Keeps each qpdf once: the source's own and all it keeps in turn, so documents chained
    // through several inserts stay alive.
    const auto keep = [this](const std::shared_ptr<QPDF>& qpdf) {
        if (std::find(sources.begin(), sources.end(), qpdf) == sources.end())
            sources.push_back(qpdf);
    };
    keep(source.qpdf);
    for (const auto& further : source.sources)
        keep(further);
}

QByteArray PdfDocument::Impl::serialise() const
{
    if (!qpdf)
        return {};
    try {
        // Writing the outline changes objects, so it runs first; the const_cast lets this const
        // method do that.
        writeOutline(const_cast<Impl&>(*this));
        mendTrailer(*qpdf);
        QPDFWriter writer(*qpdf);
        writer.setOutputMemory();
        // The bytes come out unencrypted, whatever the input was.
        writer.setPreserveEncryption(false);
        writer.write();
        logWarnings(*qpdf);
        const auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "PDF not serialised:" << e.what();
        return {};
    }
}

PopplerSource PdfDocument::Impl::popplerSource() const
{
    PopplerSource source;
    // An unmodified document read from a file or bytes goes to Poppler as it came, with the
    // password that opened it. Anything else, a created document included, goes as a fresh
    // unencrypted serialisation.
    if (!modified && (!path.isEmpty() || !data.isEmpty())) {
        source.path = path;
        source.data = data;
        source.password = QByteArray::fromStdString(password);
    } else {
        source.data = serialise();
    }
    return source;
}

Poppler::Document* PdfDocument::Impl::popplerDocument() const
{
    // Loaded once per change; a failed load stays null until markModified clears m_popplerValid.
    if (!m_popplerValid) {
        m_popplerValid = true;
        m_poppler = qpdf ? popplerSource().load() : nullptr;
    }
    return m_poppler.get();
}

PageTextProcess* PdfDocument::Impl::pageTextProcess() const
{
    // Made on first use with the current page count, and made again after markModified drops it.
    if (!m_pageTextProcess && qpdf)
        m_pageTextProcess = std::make_unique<PageTextProcess>(popplerSource(), int(pages().size()));
    return m_pageTextProcess.get();
}

// ---- PdfDocument ----

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : d(std::move(impl)) { }
PdfDocument::~PdfDocument() = default;

std::shared_ptr<QPDF> newEmptyQpdf()
{
    try {
        auto qpdf = newQpdf();
        qpdf->emptyPDF();
        return qpdf;
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "no empty PDF made:" << e.what();
        return nullptr;
    }
}

std::shared_ptr<PdfDocument> PdfDocument::create()
{
    auto impl = std::make_unique<Impl>();
    impl->qpdf = newEmptyQpdf();
    if (!impl->qpdf)
        return nullptr;
    // A created document has no source, so popplerSource serialises it.
    impl->modified = true;
    return std::shared_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

namespace {

std::shared_ptr<PdfDocument> openImpl(std::unique_ptr<PdfDocument::Impl> impl,
                                      std::shared_ptr<PdfDocument> (*make)(std::unique_ptr<PdfDocument::Impl>))
{
    // Tried first with no password. A document that needs one is still made, locked and with no
    // qpdf, until unlock succeeds.
    Opened opened = readObjects(*impl, std::string());
    switch (opened.result) {
    case OpenResult::Ok:
        adopt(*impl, std::move(opened.qpdf), std::string());
        break;
    case OpenResult::NeedsPassword:
        impl->encrypted = true;
        impl->locked = true;
        break;
    case OpenResult::Failed:
        return nullptr;
    }
    return make(std::move(impl));
}

} // namespace

namespace {

// A document keeps its file open until every document that took pages from
// it has been written; merging a thousand inputs must not run out of
// descriptors at the desktop's usual soft limit of 1024.
void raiseOpenFileLimit()
{
    rlimit limit{};
    // Raises only the soft limit, up to the hard one; a failure is ignored and opening goes on.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

std::shared_ptr<PdfDocument> PdfDocument::open(const QUrl& url)
{
    raiseOpenFileLimit();
    // Opens only a local regular file whose first 1024 bytes hold "%PDF-".
    if (!url.isLocalFile())
        return nullptr;
    const QString path = url.toLocalFile();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    if (!hasPdfHeader(file.read(1024))) {
        qCInfo(lcPdf) << path << "refused: no PDF header";
        return nullptr;
    }
    // Closed again because the input source opens the path itself.
    file.close();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    return openImpl(std::move(impl), [](std::unique_ptr<Impl> i) {
        return std::shared_ptr<PdfDocument>(new PdfDocument(std::move(i)));
    });
}

std::shared_ptr<PdfDocument> PdfDocument::fromData(const QByteArray& data)
{
    // The same header test as for a file.
    if (!hasPdfHeader(data.left(1024)))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->data = data;
    return openImpl(std::move(impl), [](std::unique_ptr<Impl> i) {
        return std::shared_ptr<PdfDocument>(new PdfDocument(std::move(i)));
    });
}

bool PdfDocument::isEncrypted() const { return d->encrypted; }

bool PdfDocument::optionsEncrypt(const QVariantMap& options)
{
    return !options.value(QString(keys::kCGPDFContextUserPassword)).toString().isEmpty()
        || !options.value(QString(keys::kCGPDFContextOwnerPassword)).toString().isEmpty();
}
bool PdfDocument::isLocked() const { return d->locked; }

bool PdfDocument::unlock(const QString& password)
{
    // Open already: only the owner's password adds anything, its rights.
    // Reading the file again would drop edits, so an edited document keeps
    // the rights it has.
    if (!d->locked && (!d->encrypted || d->ownerPasswordMatched || d->modified))
        return true;
    // Each encoding of the password is tried on a fresh read. On a document that is already open,
    // the password in use is skipped, and a candidate is taken only when it is the owner's.
    for (const auto& candidate : passwordCandidates(password)) {
        if (!d->locked && candidate == d->password)
            continue;
        Opened opened = readObjects(*d, candidate);
        if (opened.result != OpenResult::Ok)
            continue;
        if (!d->locked && !ownerPasswordMatched(*opened.qpdf))
            continue;
        adopt(*d, std::move(opened.qpdf), candidate);
        return true;
    }
    // When no candidate works, an open document answers true (still open, without owner rights)
    // and a locked one answers false.
    return !d->locked;
}

bool PdfDocument::allowsPrinting() const
{
    // A locked or unread document allows nothing, and an unencrypted or owner-unlocked one allows
    // everything. Otherwise the file's permissions decide, and either print resolution is enough.
    if (d->locked || !d->qpdf)
        return false;
    if (!d->encrypted || d->ownerPasswordMatched)
        return true;
    try {
        return d->qpdf->allowPrintLowRes() || d->qpdf->allowPrintHighRes();
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "permissions unreadable, printing taken as refused:" << e.what();
        return false;
    }
}

bool PdfDocument::allowsCopying() const
{
    if (d->locked || !d->qpdf)
        return false;
    if (!d->encrypted || d->ownerPasswordMatched)
        return true;
    try {
        // Copying needs the full extraction permission.
        return d->qpdf->allowExtractAll();
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "permissions unreadable, copying taken as refused:" << e.what();
        return false;
    }
}

int PdfDocument::pageCount() const { return int(d->pages().size()); }

PdfPage PdfDocument::page(int index) const
{
    const auto& pages = d->pages();
    if (index < 0 || size_t(index) >= pages.size())
        return PdfPage();
    const QPDFObjGen og = pages[size_t(index)].getObjGen();
    // const_pointer_cast because this is a const method handing out a page that holds its
    // document.
    return PdfPage(std::const_pointer_cast<PdfDocument>(shared_from_this()), og.getObj(), og.getGen());
}

bool PdfDocument::removePage(int index)
{
    const auto& pages = d->pages();
    if (index < 0 || size_t(index) >= pages.size())
        return false;
    try {
        QPDFPageDocumentHelper(*d->qpdf).removePage(QPDFPageObjectHelper(pages[size_t(index)]));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not removed:" << e.what();
        d->markModified();
        return false;
    }
    // The page list is rebuilt on next use, and cached page texts are kept.
    d->markModified(true, false);
    return true;
}

PdfPage PdfDocument::insertPage(const PdfPage& page, int index)
{
    const auto source = page.document();
    if (!source || !d->qpdf)
        return PdfPage();
    Impl& src = source->impl();
    QPDFObjectHandle object = src.pageObject(page);
    if (!object.isInitialized())
        return PdfPage();
    const int count = pageCount();
    // Out-of-range indexes are pulled in: -5 becomes 0, and count + 3 becomes count, which
    // appends.
    index = std::clamp(index, 0, count);
    const bool foreign = &src != d.get();
    try {
        QPDFPageDocumentHelper helper(*d->qpdf);
        // A page already in this document is added as a shallow copy by qpdf.
        if (index == count) {
            // Appending extends the cached list through markPageAppended. Inserting before a page
            // shifts every later index, so the list is dropped instead.
            helper.addPage(QPDFPageObjectHelper(object), false);
            d->markPageAppended(d->qpdf->getAllPages().back());
        } else {
            helper.addPageAt(QPDFPageObjectHelper(object), true, QPDFPageObjectHelper(d->pages()[size_t(index)]));
            d->markModified(true, false);
        }
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not inserted:" << e.what();
        d->markModified();
        return PdfPage();
    }
    // A page from another document still reads streams from that document's qpdf.
    if (foreign)
        d->keepSourcesOf(src);
    const auto& pages = d->pages();
    // An index past the rebuilt list answers a null page.
    if (size_t(index) >= pages.size())
        return PdfPage();
    const QPDFObjGen og = pages[size_t(index)].getObjGen();
    if (foreign)
        d->insertedPages.emplace(std::pair(src.id, object.getObjGen()), og);
    return PdfPage(shared_from_this(), og.getObj(), og.getGen());
}

PdfPage PdfDocument::insertBlankPage(int index, const QSizeF& size)
{
    const double w = size.width(), h = size.height();
    // w > 0 is false for NaN, so zero, negative, NaN and infinite sizes are all refused.
    if (!d->qpdf || !(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return PdfPage();
    const int count = pageCount();
    index = std::clamp(index, 0, count);
    try {
        QPDFObjectHandle blank = d->qpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
        blank.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        blank.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
        blank.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        blank.replaceKey("/Contents", d->qpdf->newStream(std::string()));
        QPDFPageDocumentHelper helper(*d->qpdf);
        if (index == count)
            helper.addPage(QPDFPageObjectHelper(blank), false);
        else
            helper.addPageAt(QPDFPageObjectHelper(blank), true, QPDFPageObjectHelper(d->pages()[size_t(index)]));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "blank page not inserted:" << e.what();
        d->markModified();
        return PdfPage();
    }
    d->markModified(true, false);
    return page(index);
}

bool PdfDocument::resizePageKeepingTopLeft(int index, const QSizeF& size)
{
    const auto& pages = d->pages();
    if (index < 0 || size_t(index) >= pages.size())
        return false;
    const double w = size.width(), h = size.height();
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    try {
        QPDFObjectHandle pageObj = pages[size_t(index)];
        const QRectF media = boxes::mediaBox(pageObj);
        // Shifts the content so the old top-left corner lands on the new one. A media box [0 0 612
        // 792] resized to 595 × 842 gives dy = 842 − 792 = 50 and dx = 0. A box starting at x = 10
        // gives dx = −10.
        const double dy = h - (media.y() + media.height());
        const double dx = -media.x();

        QPDFObjectHandle contents = pageObj.getKey("/Contents");
        auto newContents = QPDFObjectHandle::newArray();
        // The translation is wrapped in q…Q around the existing streams; array items that are not
        // streams are left out.
        const std::string prefix
            = "q 1 0 0 1 " + QUtil::double_to_string(dx, 4) + " " + QUtil::double_to_string(dy, 4) + " cm\n";
        newContents.appendItem(d->qpdf->newStream(prefix));
        if (contents.isArray()) {
            for (auto& item : contents.aitems())
                if (item.isStream())
                    newContents.appendItem(item);
        } else if (contents.isStream()) {
            newContents.appendItem(contents);
        }
        // The leading line feed keeps Q apart from the last token of the page's own content.
        newContents.appendItem(d->qpdf->newStream("\nQ\n"));
        pageObj.replaceKey("/Contents", newContents);

        pageObj.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
        // The other boxes are in the old coordinates and are removed.
        for (const char* key : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
            pageObj.removeKey(key);
        // A crop box inherited from the page tree would otherwise still apply.
        if (boxes::hasInheritedAttribute(pageObj, "/CropBox"))
            pageObj.replaceKey("/CropBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, w, h)));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not resized:" << e.what();
        // The page objects stay the same, so the page list is kept.
        d->markModified(false);
        return false;
    }
    d->markModified(false);
    return true;
}

bool PdfDocument::write(const QUrl& url, const QVariantMap& options, std::error_code* error) const
{
    // error is optional; without it, file errors go to a local and are lost.
    std::error_code ignored;
    std::error_code& fileError = error ? *error : ignored;
    fileError.clear();
    if (!d->qpdf || !url.isLocalFile())
        return false;
    const QString target = url.toLocalFile();
    const QFileInfo info(target);
    // Refused before anything is created: an empty file name, a directory, or a folder that does
    // not exist.
    if (info.fileName().isEmpty() || info.isDir() || !info.dir().exists())
        return false;
    const std::unique_ptr<PdfFileOutput> output
        = PdfFileOutput::createUnique(info.dir().path(), QStringLiteral(".%1.").arg(info.fileName()), fileError);
    if (!output)
        return false;
    const QString tempPath = output->path();
    bool ok = false;
    try {
        writeOutline(*d);
        mendTrailer(*d->qpdf);
        const std::string date = reproducibleDate();
        // Declared before the writer, so it is destroyed after it and restores the document only
        // once writing is over.
        InfoOverride infoOverride(*d->qpdf, options, date);
        QPDFWriter writer(*d->qpdf);
        writer.setOutputPipeline(output.get());
        writer.setPreserveEncryption(false);
        // Encryption options apply here. A deterministic identifier is set only in a reproducible
        // build without encryption, since an encrypted file's identifier is part of its key.
        applySecurity(writer, options);
        // An encrypted file's identifier is part of its key: drawn at random.
        if (!date.empty() && !optionsEncrypt(options))
            writer.setDeterministicID(true);
        writer.write();
        logWarnings(*d->qpdf);
        ok = true;
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << target << "not written:" << e.what();
    }
    // A failed close reports its error only when the write itself succeeded; a write exception was
    // already logged.
    if (!output->close() && ok) {
        fileError = output->error();
        qCInfo(lcPdf) << target << "not written:" << QString::fromStdString(fileError.message());
        ok = false;
    }
    if (ok) {
        // Owner read and write, group and others read, set before the file takes the target's
        // name.
        QFile::setPermissions(tempPath,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther);
        // rename replaces an existing target in one step.
        if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) != 0) {
            fileError = std::error_code(errno, std::generic_category());
            ok = false;
        }
    }
    // The temporary file is removed on any failure, so a failed write leaves the target as it was.
    if (!ok)
        QFile::remove(tempPath);
    return ok;
}

QByteArray PdfDocument::dataRepresentation() const { return d->serialise(); }

QString PdfDocument::information(const QString& key) const
{
    if (!d->qpdf || key.isEmpty())
        return {};
    try {
        QPDFObjectHandle info = d->qpdf->getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return {};
        // The key is given without its slash: "Title" looks up /Title. A value that is not a
        // string answers empty.
        QPDFObjectHandle value = info.getKey(("/" + key).toStdString());
        if (!value.isString())
            return {};
        return QString::fromStdString(value.getUTF8Value());
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "document information unreadable:" << e.what();
        return {};
    }
}

} // namespace platform::pdf
