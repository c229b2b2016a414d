/*
 * Lays a darkened overlay over the widget it is given, with a busy bar and a white message on a
 * rounded dark panel at its centre. StartAddSpinning shows both, SetMessageString shows only the
 * text, and the stop and remove calls hide the overlay. paintEvent draws the panel around
 * whichever of the two children is visible, so the panel follows their show and hide calls.
 */
#include "app/ProgressHUDView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {

// The darkest the overlay gets, at its edges.
constexpr double kEdgeAlpha = 0.75;
constexpr int kSpinnerWidth = 160;
// The panel under the spinner and the message: the overlay is clear at its
// centre, where white text on the list's light rows could not be read.
constexpr double kPanelAlpha = 0.75;
constexpr int kPanelPadding = 16;
constexpr qreal kPanelRadius = 10;

} // namespace

ProgressHUDView::ProgressHUDView(QWidget* covered) : QWidget(covered)
{
    // The overlay takes mouse events itself, so clicks over it do not reach the covered widget's
    // children beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* column = new QVBoxLayout(this);
    // The stretches above and below centre the bar and the message vertically.
    column->addStretch();
    spinProgressIndicator = new QProgressBar(this);
    // A range of 0 to 0 makes the bar a busy indicator with no fraction shown.
    spinProgressIndicator->setRange(0, 0);
    spinProgressIndicator->setTextVisible(false);
    spinProgressIndicator->setFixedWidth(kSpinnerWidth);
    column->addWidget(spinProgressIndicator, 0, Qt::AlignHCenter);
    messageTextField = new QLabel(tr("Adding documents\u2026"), this);
    messageTextField->setTextFormat(Qt::PlainText);
    messageTextField->setAlignment(Qt::AlignCenter);
    QPalette light = messageTextField->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    messageTextField->setPalette(light);
    column->addWidget(messageTextField, 0, Qt::AlignHCenter);
    column->addStretch();
    messageTextField->hide();
    spinProgressIndicator->hide();
    hide();
    // Covers the parent from the start; the event filter then keeps the size in step on each
    // resize.
    setGeometry(covered->rect());
    covered->installEventFilter(this);
}

bool ProgressHUDView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is not consumed, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

void ProgressHUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The radius is the longer side: in 800 x 600 the corners lie 500 from the centre, 5/8 of the
    // radius, so they get an alpha of about 0.47.
    QRadialGradient gradient(centre, float(std::max(width(), height())));
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, kEdgeAlpha));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(rect(), gradient);

    QRect content;
    for (const QWidget* shown :
         {static_cast<QWidget*>(spinProgressIndicator), static_cast<QWidget*>(messageTextField)}) {
        // isVisibleTo checks each child's own show state relative to the overlay, so hidden
        // children add no area; when neither is shown, only the gradient is drawn.
        if (shown->isVisibleTo(this))
            content = content.united(shown->geometry());
    }
    if (content.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kPanelAlpha));
    painter.drawRoundedRect(content.adjusted(-kPanelPadding, -kPanelPadding, kPanelPadding, kPanelPadding),
                            kPanelRadius, kPanelRadius);
}

void ProgressHUDView::StartAddSpinning()
{
    spinProgressIndicator->show();
    messageTextField->show();
    show();
    // raise keeps the overlay above any siblings added to the covered widget since it was made.
    raise();
    update();
}

void ProgressHUDView::StopAddSpinning()
{
    hide();
    update();
    spinProgressIndicator->hide();
    messageTextField->show();
}

void ProgressHUDView::SetMessageString(const QString& message)
{
    spinProgressIndicator->hide();
    messageTextField->setText(message);
    messageTextField->show();
    show();
    raise();
    update();
}

void ProgressHUDView::removeMessageString()
{
    hide();
    update();
    messageTextField->hide();
}
