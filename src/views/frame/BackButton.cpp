#include "views/frame/BackButton.h"

#include "views/components/Buttons.h"
#include "views/components/Style.h"

#include <QCoreApplication>
#include <QPushButton>

using namespace Qt::StringLiterals;

QPushButton *makeBackButton(QWidget *parent)
{
    auto *button = new QPushButton(QCoreApplication::translate("BackButton", "Back"), parent);
    button->setFont(Style::font(TextStyle::Body, QFont::DemiBold));
    setButtonSymbol(button, u"chevron.left"_s, Style::color(StyleColor::Primary));
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    button->setAutoDefault(false);
    return button;
}
