#include "views/identity/IdentityInfoButton.h"

#include "views/components/PlainLabel.h"
#include "views/components/PopoverFrame.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int symbolSide = 15;
constexpr int popoverPadding = 14;
constexpr int popoverSpacing = 8;

} // namespace

IdentityInfoButton::IdentityInfoButton(const QString &title, const QString &text, QWidget *parent)
    : QToolButton(parent), m_title(title), m_text(text)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setIcon(QIcon(Symbols::pixmap(u"questionmark.circle"_s, symbolSide,
                                  Style::color(StyleColor::Secondary, palette()), devicePixelRatioF())));
    setIconSize(QSize(symbolSide, symbolSide));
    setAccessibleName(tr("About %1").arg(title));
    connect(this, &QToolButton::clicked, this, &IdentityInfoButton::onClicked);
}

void IdentityInfoButton::onClicked()
{
    if (isPresented()) {
        m_popover->dismiss();
        return;
    }
    if (!m_popover) {
        m_popover = new PopoverFrame(this);
        m_popover->setFixedWidth(popoverWidth);
        auto *column = new QVBoxLayout(m_popover);
        column->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
        column->setSpacing(popoverSpacing);
        QLabel *title = plainLabel(m_title, TextStyle::Headline, StyleColor::Primary, m_popover);
        title->setWordWrap(true);
        column->addWidget(title);
        QLabel *text = plainLabel(m_text, TextStyle::Callout, StyleColor::Secondary, m_popover);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    m_popover->present();
}
