// The plain-text font and colour: the family, style and size controls, the
// font chooser and the colour well, and the attributes built from them.
#include "app/AppDelegate.h"

#include "app/ColorWell.h"
#include "app/NumberScanner.h"
#include "platform/DictionaryKeys.h"

#include <QCollator>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>

namespace {

constexpr int kDefaultFontSize = 12;

// This is the fallback font used when the chosen family or style cannot be found; only its point
// size is taken from the controls.
QFont fixedPitchFont(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(size);
    return font;
}

// The style a font is drawn in, as its family's styles name it.
QString styleOf(const QFont& font)
{
    // The resolved style name is preferred so that setFontToControls can find it among the
    // family's styles; the database's style string is used only when that name is empty.
    const QString named = QFontInfo(font).styleName();
    return named.isEmpty() ? QFontDatabase::styleString(font) : named;
}

} // namespace

// A colour chosen in the well is written straight back to the well; the attributes pick it up the
// next time GetTextAttributesFromControl runs.
void AppDelegate::connectFontControls()
{
    connect(fontPopUpButtonOutlet, &QComboBox::activated, this, &AppDelegate::ChangeSelectedFont);
    connect(showFontPanelButtonOutlet, &QPushButton::clicked, this, &AppDelegate::ShowFontPanel);
    connect(textColorWellOutlet, &ColorWell::colorChosen, this, &AppDelegate::setTextColorToControl);
}

// Families are collated without regard to case, so "arial" and "Arial" sort next to each other
// instead of lower case trailing upper case.
void AppDelegate::initFontPopUpControl()
{
    QStringList families = QFontDatabase::families();
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(families.begin(), families.end(),
              [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    fontPopUpButtonOutlet->addItems(families);
}

// The style list is rebuilt for the new family and its first style selected; a family with no
// styles leaves the popup empty, which sends GetTextFontFromControl to the fixed-pitch fallback.
void AppDelegate::ChangeSelectedFont()
{
    fontStylePopupButtonOutlet->clear();
    fontStylePopupButtonOutlet->addItems(QFontDatabase::styles(fontPopUpButtonOutlet->currentText()));
    fontStylePopupButtonOutlet->setCurrentIndex(0);
}

std::int64_t AppDelegate::fontSizeFromControl() const { return LeadingInteger(fontSizeComboBoxOutlet->currentText()); }

void AppDelegate::GetTextFontFromControl()
{
    const QString family = fontPopUpButtonOutlet->currentText();
    const QString style = fontStylePopupButtonOutlet->currentText();
    std::int64_t size = fontSizeFromControl();
    // A size of zero or below, including text with no leading number, falls back to 12 points.
    if (size <= 0)
        size = kDefaultFontSize;
    // Typed sizes beyond int range are capped before conversion, so 5000000000 becomes 2147483647
    // instead of overflowing.
    const int points = int(std::min<std::int64_t>(size, std::numeric_limits<int>::max()));
    const QStringList styles = QFontDatabase::styles(family);
    // The database font is used only when the family is named and the style really belongs to it;
    // any other case keeps the size but switches to the system fixed-pitch font.
    if (!family.isEmpty() && styles.contains(style))
        textFont = QFontDatabase::font(family, style, points);
    else
        textFont = fixedPitchFont(points);
}

void AppDelegate::GetTextAttributesFromControl()
{
    // The font is rebuilt first so the attribute map never carries a font that is older than the
    // controls.
    GetTextFontFromControl();
    QColor color = textColorWellOutlet->color();
    // An invalid colour from the well falls back to black.
    if (!color.isValid())
        color = Qt::black;
    textStringAttributes = QVariantMap{
        {QString(platform::keys::NSFontAttributeName), *textFont},
        {QString(platform::keys::NSForegroundColorAttributeName), color},
    };
}

void AppDelegate::ShowFontPanel()
{
    // Editing in progress ends first, so that the size typed counts.
    if (QWidget* focus = window->focusWidget())
        focus->clearFocus();
    GetTextAttributesFromControl();
    // The dialog is created once and reused; with no buttons it acts as a live panel whose every
    // change reaches changeFont.
    if (!m_fontPanel) {
        m_fontPanel = new QFontDialog(window);
        m_fontPanel->setOption(QFontDialog::NoButtons);
        m_fontPanel->setWindowTitle(tr("Fonts"));
        connect(m_fontPanel, &QFontDialog::currentFontChanged, this, &AppDelegate::changeFont);
    }
    // The blocker keeps setCurrentFont from firing currentFontChanged, which would otherwise push
    // the dialog's resolved font back into the controls.
    const QSignalBlocker quiet(m_fontPanel);
    m_fontPanel->setCurrentFont(*textFont);
    m_fontPanel->show();
    m_fontPanel->raise();
}

void AppDelegate::changeFont(const QFont& font)
{
    setFontToControls(font);
    setFontSizeToControl(font);
}

void AppDelegate::setFontToControls(const QFont& font)
{
    // The family is taken from the resolved font; if it is empty the controls stay as they are.
    const QString family = QFontInfo(font).family();
    if (family.isEmpty())
        return;
    // A family missing from the popup gives findText -1, which leaves the popup with no current
    // item.
    fontPopUpButtonOutlet->setCurrentIndex(fontPopUpButtonOutlet->findText(family));
    fontStylePopupButtonOutlet->clear();
    fontStylePopupButtonOutlet->addItems(QFontDatabase::styles(family));
    const int style = fontStylePopupButtonOutlet->findText(styleOf(font));
    // A style the family does not list falls back to its first style.
    fontStylePopupButtonOutlet->setCurrentIndex(style >= 0 ? style : 0);
}

void AppDelegate::setFontSizeToControl(const QFont& font)
{
    // Sizes are truncated to whole points, so 10.5 becomes 10; the text is rewritten only when the
    // size differs, so text the user typed for the same size is left alone.
    const auto size = std::int64_t(font.pointSizeF());
    if (size > 0 && size != fontSizeFromControl())
        fontSizeComboBoxOutlet->setEditText(QString::number(size));
}

void AppDelegate::setTextColorToControl(const QColor& color) { textColorWellOutlet->setColor(color); }
