#include "views/components/ApplicationStyle.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

/// Extra room on each side of a titled push button, beyond what Fusion gives.
constexpr int extraSideRoom = 6;

class ApplicationStyle final : public QProxyStyle
{
public:
    ApplicationStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
        if (type == CT_PushButton) {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            // Flat buttons are links and plain texts, and a symbol already keeps a title off the border:
            // those keep their tight fit, which the narrow headers they sit in count on.
            if (button && !button->text.isEmpty() && button->icon.isNull() &&
                !(button->features & QStyleOptionButton::Flat))
                size.rwidth() += 2 * extraSideRoom;
        }
        return size;
    }
};

} // namespace

QStyle *makeApplicationStyle()
{
    return new ApplicationStyle;
}
