#include "views/components/ApplicationStyle.h"

#include "views/components/FocusRing.h"
#include "views/components/ReadingOrder.h"

#include <QApplication>
#include <QFontInfo>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

/// Extra room on each side of a titled push button, beyond what Fusion gives.
constexpr int extraSideRoom = 6;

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

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        if (isTextFieldPart(element)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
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
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x7A, 0xFF));
    return palette;
}
