#pragma once
// A progress target for the page jobs, which report page numbers: records
// them and whether they came on the main thread, and cancels the job after
// a given number of reports, or once told to.
#include <QList>
#include <QObject>
#include <QVariant>

#include <atomic>

namespace testsupport {

class PageProgress : public QObject {
    Q_OBJECT
public:
    // Cancels once this many pages were reported; 0 never.
    explicit PageProgress(int cancelAfter = 0) : m_cancelAfter(cancelAfter) { }

    Q_INVOKABLE void PageDone(QVariant page);
    Q_INVOKABLE bool isConversionCancelled() const { return m_cancelled; }

    void cancel() { m_cancelled = true; }
    QList<int> pages() const { return m_pages; }
    bool onMainThread() const { return m_onMainThread; }

private:
    QList<int> m_pages;
    int m_cancelAfter;
    bool m_onMainThread = true;
    std::atomic<bool> m_cancelled{false};
};

} // namespace testsupport
