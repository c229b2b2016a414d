#include "platform/image/ImageLog_p.h"

#include <QList>

#include <atomic>
#include <mutex>

namespace platform::image {

// Information only: nothing shows unless the category is switched on.
Q_LOGGING_CATEGORY(lcImage, "scribora.platform.image", QtWarningMsg)

namespace {

constexpr char kQtImageReaders[] = "qt.gui.imageio";
constexpr QtMsgType kLevels[] = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg};

// Qt calls the filter for each category as it is made and for all of them
// when the rules change, one at a time under its own lock: whichever of the
// area's and a reader's category comes first, the readers end up as the
// area is. The filter before ours (the rules) is not known yet in the pass
// that installs ours: the categories are as the rules left them then.
std::atomic<QLoggingCategory::CategoryFilter> g_rulesFilter = nullptr;
QList<QLoggingCategory*> g_readers;

void takeLevelsOfArea(QLoggingCategory* reader)
{
    for (const QtMsgType level : kLevels)
        reader->setEnabled(level, lcImage().isEnabled(level));
}

void followImageArea(QLoggingCategory* category)
{
    if (const QLoggingCategory::CategoryFilter rules = g_rulesFilter)
        rules(category);
    if (category == &lcImage()) {
        for (QLoggingCategory* reader : std::as_const(g_readers))
            takeLevelsOfArea(reader);
    } else if (qstrncmp(category->categoryName(), kQtImageReaders, sizeof kQtImageReaders - 1) == 0) {
        if (!g_readers.contains(category))
            g_readers.append(category);
        takeLevelsOfArea(category);
    }
}

} // namespace

void governQtImageReaderLogging()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Made before the filter runs: making it there would wait on Qt's
        // lock the filter is called under.
        lcImage();
        g_rulesFilter = QLoggingCategory::installFilter(followImageArea);
    });
}

} // namespace platform::image
