/*
 * Records each reported page and cancels once the set count of pages is reached.
 */
#include "tests/support/PageProgress.h"

#include <QCoreApplication>
#include <QThread>

namespace testsupport {

void PageProgress::PageDone(QVariant page)
{
    m_onMainThread = m_onMainThread && QThread::currentThread() == qApp->thread();
    m_pages << page.toInt();
    // Compared after appending, so a count of 0 never matches.
    if (m_pages.size() == m_cancelAfter)
        m_cancelled = true;
}

} // namespace testsupport
