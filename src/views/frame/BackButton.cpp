#include "views/frame/BackButton.h"

#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QCoreApplication>
#include <QPushButton>

using namespace Qt::StringLiterals;

QPushButton *makeBackButton(QWidget *parent)
{
    auto *button = new QPushButton(QCoreApplication::translate("BackButton", "Back"), parent);
    button->setFont(Style::font(TextStyle::Body, QFont::DemiBold));
    const int iconSize = Style::pixelSize(TextStyle::Body);
    button->setIcon(QIcon(Symbols::pixmap(u"chevron.left"_s, iconSize, Style::color(StyleColor::Primary),
                                          button->devicePixelRatioF())));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    button->setAutoDefault(false);
    return button;
}
