/*
 * Builds a row of tool-button segments over a centred caption. Clicking a segment records its
 * index and emits activated. The per-segment setters go through segmentButton, which ignores
 * indexes out of range.
 */
#include "app/SegmentedControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

SegmentedControl::SegmentedControl(int segmentCount, const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (int segment = 0; segment < segmentCount; ++segment) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
        m_segments.append(button);
        // segment is captured by value, and m_selected is set before activated is emitted, so a
        // handler can read it.
        connect(button, &QToolButton::clicked, this, [this, segment] {
            m_selected = segment;
            emit activated();
        });
    }
    column->addLayout(row);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_caption);
}

void SegmentedControl::setImage(int segment, const QIcon& icon)
{
    if (QToolButton* button = segmentButton(segment))
        button->setIcon(icon);
}

void SegmentedControl::setToolTip(int segment, const QString& text)
{
    if (QToolButton* button = segmentButton(segment))
        button->setToolTip(text);
}

void SegmentedControl::setEnabled(int segment, bool enabled)
{
    QToolButton* button = segmentButton(segment);
    // isEnabledTo(this) reads the button's own flag whether or not the control itself is disabled;
    // the signal is emitted only when that flag changes.
    if (!button || button->isEnabledTo(this) == enabled)
        return;
    button->setEnabled(enabled);
    emit segmentEnabledChanged();
}

bool SegmentedControl::isEnabledForSegment(int segment) const
{
    const QToolButton* button = segmentButton(segment);
    return button && button->isEnabledTo(this);
}

void SegmentedControl::setCaption(const QString& caption) { m_caption->setText(caption); }

QToolButton* SegmentedControl::segmentButton(int segment) const
{
    // Valid indexes run from 0 to count-1. Both -1 and count give nullptr, so the setters do
    // nothing and isEnabledForSegment answers false.
    return segment >= 0 && segment < m_segments.size() ? m_segments[segment] : nullptr;
}
