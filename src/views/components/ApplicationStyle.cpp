#include "views/components/ApplicationStyle.h"

#include "views/components/FocusRing.h"
#include "views/components/ReadingOrder.h"
#include "views/components/Style.h"

#include <QApplication>
#include <QFontInfo>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

/// Extra room on each side of a titled push button, beyond what Fusion gives.
constexpr int extraSideRoom = 6;

/// The contrast of white text on the selection colour.
constexpr qreal selectionTextRatio = 6.0;

/// Draws a control without the style's own focus look for as long as it lives: the keyboard focus ring
/// (FocusRing) is the one focus look, and it is not shown after a click. The option is the widget's own
/// stack value, handed back unchanged.
class WithoutFocusLook
{
public:
    explicit WithoutFocusLook(const QStyleOption *option) : m_option(const_cast<QStyleOption *>(option))
    {
        if (m_option) {
            m_state = m_option->state;
            m_option->state &= ~QStyle::State_HasFocus;
        }
    }
    ~WithoutFocusLook()
    {
        if (m_option)
            m_option->state = m_state;
    }
    WithoutFocusLook(const WithoutFocusLook &) = delete;
    WithoutFocusLook &operator=(const WithoutFocusLook &) = delete;

private:
    QStyleOption *m_option;
    QStyle::State m_state = {};
};

/// Whether a text field draws this: its active border says where typing goes, as on a Mac, so it stays.
bool isTextFieldPart(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_FrameLineEdit || element == QStyle::PE_PanelLineEdit;
}

/// Fusion draws a check box's edge in the window colour darkened by 140% and lightened again by 110%, a
/// shade no palette role sets and too faint to mark the box (1.7:1). Handed this window colour instead,
/// it draws the edge in the colour of a control's marks (tertiary), at 3:1 on the window and on white.
QColor checkBoxEdgeSource(const QPalette &palette)
{
    const QColor edge =
        Style::composited(Style::color(StyleColor::Tertiary, palette), palette.color(QPalette::Window));
    return edge.lighter(140 * 100 / 110);
}

class ApplicationStyle final : public QProxyStyle
{
public:
    ApplicationStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

    void polish(QApplication *application) override
    {
        QProxyStyle::polish(application);
        FocusRing::install(*application);
        ReadingOrder::install(*application);
    }
    using QProxyStyle::polish;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
        if (type == CT_PushButton) {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            // One metric for the bordered buttons of a bar, with or without a symbol. Flat buttons are
            // links and plain texts, and small buttons with a symbol sit in narrow headers: those keep
            // their tight fit.
            const bool small =
                widget && QFontInfo(widget->font()).pixelSize() < QFontInfo(QApplication::font()).pixelSize();
            if (button && !button->text.isEmpty() && !(button->features & QStyleOptionButton::Flat) &&
                (button->icon.isNull() || !small))
                size.rwidth() += 2 * extraSideRoom;
        }
        return size;
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Alt pressed alone would take the keys to the menu bar, away from the control that holds the
        // focus, with no sign of it on the page: the next Space or letter would be lost there. As on this
        // desktop, F10 and Alt with the menu's letter open the menu.
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        if (isTextFieldPart(element)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (const auto *box = qstyleoption_cast<const QStyleOptionButton *>(option);
            box && element == PE_IndicatorCheckBox) {
            QStyleOptionButton edged = *box;
            edged.palette.setColor(QPalette::Window, checkBoxEdgeSource(box->palette));
            const WithoutFocusLook unfocused(&edged);
            QProxyStyle::drawPrimitive(element, &edged, painter, widget);
            return;
        }
        const WithoutFocusLook unfocused(option);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const WithoutFocusLook unfocused(option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const WithoutFocusLook unfocused(option);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

} // namespace

QStyle *makeApplicationStyle()
{
    return new ApplicationStyle;
}

QPalette applicationPalette(const QStyle &style)
{
    QPalette palette = style.standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    // The Mac's accent blue, darkened until white text on it (a selected row's, a prominent button's)
    // reads at 6:1; as a link's text it then reads at 5:1 on the window.
    palette.setColor(QPalette::Highlight,
                     Style::readableOn(QColor(0x00, 0x7A, 0xFF), QColor(Qt::white), selectionTextRatio));
    palette.setColor(QPalette::PlaceholderText, Style::color(StyleColor::Secondary, palette));
    return palette;
}
