// What a person sees of the main window: the overlay while documents are
// added, the drop indicator of a drag, the list's focus frame, how the
// window shares a larger size, and the support menu item.
#include "tests/app/AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/FileKinds.h"
#include "app/FileListModel.h"
#include "app/ProgressHUDView.h"
#include "platform/ui/DesktopServices.h"
#include "tests/support/TestSupport.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

void showWindow(AppDelegate& controller)
{
    controller.window->resize(860, 660);
    controller.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window));
}

// The mean grey (0 black, 255 white) of image within area.
double meanGrey(const QImage& image, const QRect& area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count > 0 ? sum / count : -1;
}

// The area of widget in the picture of its window.
QRect areaInWindow(const QWidget* widget, const QImage& picture)
{
    const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    const qreal ratio = picture.devicePixelRatio();
    return QRect((area.topLeft() * ratio), area.size() * ratio).intersected(picture.rect());
}

} // namespace

class WindowLookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        BuildDocumentKindsByUTI();
        BuildDocumentKindsByExtension();
        platform::ui::setDesktopServicesForTesting(&m_desktop);
    }
    void cleanupTestCase() { platform::ui::setDesktopServicesForTesting(nullptr); }

    // The overlay darkens toward its edges and is clear at its centre: its
    // white message stands on a dark panel there, never on the list's rows.
    void overlayDuringAnAdd()
    {
        QTemporaryDir folder;
        for (int i = 0; i < 40; ++i)
            testsupport::writeFile(folder.filePath(QStringLiteral("Chapter %1.txt").arg(i, 2, 10, QLatin1Char('0'))),
                                   "words");
        AppDelegate controller;
        showWindow(controller);
        QImage picture;
        QRect message;
        connect(controller.tableModel, &QAbstractItemModel::rowsInserted, this, [&] {
            if (controller.imageArray.size() != 20)
                return;
            picture = controller.window->grab().toImage();
            message = areaInWindow(controller.addSpinView->messageTextField, picture);
            apptest::saveScreenshot(controller.window, "adding-overlay");
        });
        controller.applicationOpenFiles({folder.path()});
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isAdding(), 20000);
        QVERIFY(!picture.isNull());
        QVERIFY(!message.isEmpty());
        QCOMPARE(controller.addSpinView->messageTextField->text(), QStringLiteral("Adding documents\u2026"));
        // Mostly the ground the letters stand on.
        const double grey = meanGrey(picture, message);
        QVERIFY2(grey < 96, qPrintable(QString::number(grey)));
        QVERIFY(!controller.addSpinView->isVisible());
    }

    // A drag over the list shows where its rows or files would go: a line
    // between rows, or a frame around the row they would be dropped on.
    void dragShowsWhereItWouldDrop()
    {
        AppDelegate controller;
        showWindow(controller);
        for (const char* name : {"Alpha.txt", "Beta.txt", "Gamma.txt", "Delta.txt", "Epsilon.txt"})
            controller.imageArray << MakeSourceFileEntry(QUrl::fromLocalFile(QStringLiteral("/list/") + name),
                                                         FileKindText);
        controller.tableModel->reloadData();
        controller.ResetUIControls();
        FileTableView* table = controller.imageListTable;
        QWidget* viewport = table->viewport();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/elsewhere/New.txt")});
        const int rowTop = table->rowViewportPosition(2);
        const QPoint between(100, rowTop + 1);
        QDragEnterEvent enter(between, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(between, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        const QRect line = table->dropIndicatorRect();
        QCOMPARE(line.width(), viewport->width());
        QVERIFY(std::abs(line.center().y() - rowTop) <= 1);
        QVERIFY(line.height() <= 3);
        const QImage shown = viewport->grab().toImage();
        const QColor highlight = table->palette().color(QPalette::Highlight);
        const qreal ratio = shown.devicePixelRatio();
        QCOMPARE(shown.pixelColor(QPoint(200, rowTop) * ratio), highlight);
        apptest::saveScreenshot(controller.window, "drag-indicator");

        const QPoint onRow(100, rowTop + table->rowHeight(2) / 2);
        QDragMoveEvent over(onRow, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &over);
        QCOMPARE(table->dropIndicatorRect(), QRect(0, rowTop, viewport->width(), table->rowHeight(2)));

        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
        QVERIFY(table->dropIndicatorRect().isEmpty());
    }

    // The current cell's focus frame is drawn once, around the whole cell:
    // away from the cell's edges and its text, no line crosses the focused
    // cell (a second frame around the text's band would), only the frame's
    // gentle shading changes from row to row.
    void focusFrameIsDrawnOnce()
    {
        AppDelegate controller;
        showWindow(controller);
        controller.imageArray << MakeSourceFileEntry(QUrl::fromLocalFile("/list/Report.txt"), FileKindText);
        controller.tableModel->reloadData();
        FileTableView* table = controller.imageListTable;
        // Taller than its text, as a row with a document's icon is.
        table->setRowHeight(0, 40);
        QApplication::setActiveWindow(controller.window);
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        const QModelIndex cell = controller.tableModel->index(0, 1);
        auto picture = [&](const QModelIndex& current) {
            table->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            return table->viewport()->grab(table->visualRect(cell)).toImage();
        };
        const QImage focused = picture(cell);
        QVERIFY(focused != picture({}));
        // The text is short: the cell's right half holds none.
        constexpr int kSharpStep = 12;
        const int edge = int(4 * focused.devicePixelRatio());
        QStringList crossed;
        for (int x = focused.width() / 2; x < focused.width() - edge; x += 7) {
            for (int y = edge; y < focused.height() - edge; ++y) {
                if (std::abs(qGray(focused.pixel(x, y)) - qGray(focused.pixel(x, y - 1))) > kSharpStep)
                    crossed << QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        }
        QVERIFY2(crossed.isEmpty(), qPrintable(crossed.mid(0, 8).join(' ')));
    }

    // A taller window gives its room to the list; the settings keep theirs.
    void aLargerWindowGrowsTheList()
    {
        AppDelegate controller;
        showWindow(controller);
        const int list = controller.imageListTable->height();
        const int settings = controller.exportOptionTabViewOutlet->height();
        controller.window->resize(860, 900);
        QTRY_VERIFY(controller.imageListTable->height() >= list + 200);
        QCOMPARE(controller.exportOptionTabViewOutlet->height(), settings);
    }

    // Contact Support leads where the build says; without an address the
    // menu item is hidden rather than leading nowhere.
    void supportAddressIsABuildSetting()
    {
        m_desktop.opened.clear();
        AppDelegate controller;
        QCOMPARE(controller.contactSupportMenuItem->isVisible(), !AppDelegate::BuiltSupportAddress().isEmpty());
        controller.setSupportAddress({});
        QVERIFY(!controller.contactSupportMenuItem->isVisible());
        controller.ContactSupportAction();
        QVERIFY(m_desktop.opened.isEmpty());
        const QUrl address(QStringLiteral("mailto:help@example.com"));
        controller.setSupportAddress(address);
        QVERIFY(controller.contactSupportMenuItem->isVisible());
        controller.contactSupportMenuItem->trigger();
        QCOMPARE(m_desktop.opened, QList<QUrl>{address});
    }

private:
    apptest::RecordingDesktop m_desktop;
};

APP_TEST(WindowLookTest);
#include "WindowLookTest.moc"
