/*
 * Builds a QMessageBox from a CustomAlert's texts and buttons and runs it in a nested event loop
 * until it closes. The button pressed is recorded through monitorAlertDidEnd, which also wakes any
 * thread blocked in wait(). The Run* functions make an alert on the stack and give it the window.
 * They pass the chosen show method to platform::runOnMainThread and read responseCode once that
 * call returns. Titles and messages are HTML-escaped inside rich text.
 */
#include "app/CustomAlert.h"

#include "app/LocalizedStrings.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Texts go in as escaped markup: a file name or typed text with "<b>" or
// "%@" in it is shown as typed.
QString boldText(const QString& text) { return QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()); }

// An empty message gives no informative text at all. pre-wrap keeps line breaks and runs of
// spaces, which rich text would otherwise collapse.
QString plainParagraph(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

// Size of the program's icon on a plain alert.
constexpr int kAlertIconSize = 64;

void putAccessory(QMessageBox* box, QWidget* accessory)
{
    // This depends on QMessageBox using a grid layout with a button box inside it. When either is
    // missing, the accessory is not added and the alert shows without it.
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    auto* buttons = box->findChild<QDialogButtonBox*>();
    if (!grid || !buttons)
        return;
    // The accessory goes under the texts, above the buttons.
    grid->removeWidget(buttons);
    // With a grid of 3 rows, the accessory goes in row 3 from column 1 to the last column, and the
    // buttons go in row 4 across every column.
    const int row = grid->rowCount();
    grid->addWidget(accessory, row, 1, 1, grid->columnCount() - 1);
    grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
    accessory->show();
}

} // namespace

CustomAlert::CustomAlert() = default;

// Null title and message become empty, non-null strings. The null test in showModalSheetUsingAlert
// is therefore met only by a default-constructed alert or after a null setMessage.
CustomAlert::CustomAlert(const QString& title, const QString& message, const QString& defaultButton,
                         const QString& alterButton, const QString& otherButton)
    : m_message(message.isNull() ? QString(QLatin1String("")) : message), m_defaultButton(defaultButton),
      m_otherButton(otherButton), m_alterButton(alterButton),
      m_title(title.isNull() ? QString(QLatin1String("")) : title)
{
}

CustomAlert::~CustomAlert() = default;

QMessageBox* CustomAlert::buildAlert(QWidget* parent, QWidget* accessory)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(QApplication::applicationName());
    box->setTextFormat(Qt::RichText);
    box->setText(boldText(m_title));
    box->setInformativeText(plainParagraph(m_message));
    if (!m_details.isEmpty())
        box->setDetailedText(m_details);
    if (m_alertStyle == Critical)
        box->setIcon(QMessageBox::Critical);
    else if (m_alertStyle == Informational)
        box->setIcon(QMessageBox::Information);
    else if (!QApplication::windowIcon().isNull())
        box->setIconPixmap(QApplication::windowIcon().pixmap(kAlertIconSize));
    // The default button is always added, titled with the localized OK text when its title is
    // null. The alternate button takes the reject role and the other button the action role.
    const QString defaultTitle
        = m_defaultButton.isNull() ? LocalizedString(QStringLiteral("OkButtonString")) : m_defaultButton;
    QPushButton* defaultButton = box->addButton(defaultTitle, QMessageBox::AcceptRole);
    QPushButton* alternateButton
        = m_alterButton.isNull() ? nullptr : box->addButton(m_alterButton, QMessageBox::RejectRole);
    QPushButton* otherButton
        = m_otherButton.isNull() ? nullptr : box->addButton(m_otherButton, QMessageBox::ActionRole);
    box->setDefaultButton(defaultButton);
    // Escape and the window's close button give the default answer.
    box->setEscapeButton(defaultButton);
    // The box's own thread (the main one) runs the answer, whichever thread
    // made this object.
    connect(box, &QMessageBox::buttonClicked, box, [=, this](QAbstractButton* button) {
        // Any button that is neither the alternate nor an existing other button, the default
        // button included, answers kDefaultAnswer.
        if (button == alternateButton)
            monitorAlertDidEnd(kAlternateAnswer);
        else if (button == otherButton && otherButton)
            monitorAlertDidEnd(kOtherAnswer);
        else
            monitorAlertDidEnd(kDefaultAnswer);
    });
    if (accessory)
        putAccessory(box, accessory);
    return box;
}

void CustomAlert::run(QWidget* parent, Qt::WindowModality modality, QWidget* accessory)
{
    {
        // m_ended is cleared under the lock before the box is shown, so wait() blocks for this run
        // and not for an earlier one.
        QMutexLocker locker(&m_endLock);
        m_ended = false;
    }
    // Setting kAnswerPending lets the code below tell whether a button ended the box. If the box
    // closed without one (a quit, or the window destroyed), the answer is the default.
    m_responseCode = kAnswerPending;
    QPointer<QMessageBox> box = buildAlert(parent, accessory);
    m_alert = box;
    box->setWindowModality(modality);
    QEventLoop loop;
    connect(box.data(), &QMessageBox::finished, &loop, &QEventLoop::quit);
    connect(box.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    box->open();
    // The loop ends with the sheet, or early when the application quits or
    // the window goes away; the sheet then answers its default.
    if (m_responseCode == kAnswerPending)
        loop.exec();
    if (m_responseCode == kAnswerPending)
        monitorAlertDidEnd(kDefaultAnswer);
    // Unparenting the accessory before the box is deleted keeps the caller's view alive for later
    // use.
    if (accessory && box)
        accessory->setParent(nullptr);
    // m_alert is cleared before deletion, so alert() never returns a box that is being destroyed.
    m_alert = nullptr;
    delete box.data();
}

void CustomAlert::showModalSheet()
{
    run(m_window ? m_window.data() : QApplication::activeWindow(), Qt::WindowModal, nullptr);
}

void CustomAlert::showModalSheetUsingAlert()
{
    if (m_message.isNull())
        return;
    run(m_window ? m_window.data() : QApplication::activeWindow(), Qt::WindowModal, m_view);
}

void CustomAlert::showModalAlert() { run(QApplication::activeWindow(), Qt::ApplicationModal, nullptr); }

void CustomAlert::monitorAlertDidEnd(std::int64_t returnCode)
{
    // The answer and m_ended change under the same lock that wait() sleeps on. wakeAll releases
    // every waiter, not just one.
    QMutexLocker locker(&m_endLock);
    m_responseCode = returnCode;
    m_ended = true;
    m_endCondition.wakeAll();
}

void CustomAlert::wait()
{
    QMutexLocker locker(&m_endLock);
    // The loop guards against spurious wake-ups; once m_ended is set, wait() returns at once.
    while (!m_ended)
        m_endCondition.wait(&m_endLock);
}

namespace {

// show is a member pointer, so one helper serves every show method. A null window leaves the
// alert's own window, which for a new alert means the active window.
std::int64_t runSheet(CustomAlert& alert, QWidget* window, void (CustomAlert::*show)())
{
    if (window)
        alert.setWindow(window);
    // The show call is made on the main thread, and the answer is read from the alert after it
    // returns.
    platform::runOnMainThread([&] { (alert.*show)(); }, true);
    return alert.responseCode();
}

} // namespace

std::int64_t RunCustomAlertSheet(const QString& title, const QString& message, const QString& defaultButton,
                                 const QString& alterButton, const QString& otherButton, QWidget* window)
{
    CustomAlert alert(title, message, defaultButton, alterButton, otherButton);
    return runSheet(alert, window, &CustomAlert::showModalSheet);
}

std::int64_t RunCustomAlertSheetWithDetails(const QString& title, const QString& message, const QString& defaultButton,
                                            const QString& details, QWidget* window)
{
    CustomAlert alert(title, message, defaultButton, {}, {});
    alert.setDetails(details);
    return runSheet(alert, window, &CustomAlert::showModalSheet);
}

std::int64_t RunCustomAlertSheetWithView(const QString& title, const QString& message, const QString& defaultButton,
                                         const QString& alterButton, const QString& otherButton, QWidget* window,
                                         QWidget* view)
{
    CustomAlert alert(title, message, defaultButton, alterButton, otherButton);
    if (view)
        alert.setView(view);
    return runSheet(alert, window, &CustomAlert::showModalSheetUsingAlert);
}
