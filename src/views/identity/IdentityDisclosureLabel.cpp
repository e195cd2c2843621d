#include "views/identity/IdentityDisclosureLabel.h"

#include "views/components/Accessibility.h"
#include "views/components/FocusRing.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int horizontalPadding = 10;
constexpr int paddingWithoutDetail = 7;
constexpr int paddingWithDetail = 6;
constexpr int spacing = 8;
constexpr int textSpacing = 1;
constexpr int chevronWidth = 10;
constexpr int chevronSide = 9;
constexpr qreal groundOpacity = 0.06;
constexpr qreal cornerRadius = 6;

} // namespace

IdentityDisclosureLabel::IdentityDisclosureLabel(const QString &title, const std::optional<QString> &detail,
                                                 bool isExpanded, const QString &accessibilityLabel,
                                                 int topSpacing, std::function<void()> toggle, QWidget *parent)
    : QAbstractButton(parent), m_isExpanded(isExpanded), m_topSpacing(topSpacing)
{
    // Reached with the keyboard; a click leaves no focus ring behind, as on the platform's plain buttons.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The texts take their colours from the window roles, as on any other ground of the page.
    setBackgroundRole(QPalette::Window);
    setProperty(FocusRing::radiusProperty, cornerRadius);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(spacing);
    m_chevron = new SymbolView(chevron(), Style::chevronColor(), chevronSide, this);
    m_chevron->setFixedWidth(chevronWidth);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    m_title = plainLabel(title, TextStyle::Subheadline, QFont::DemiBold, StyleColor::Primary, this);
    texts->addWidget(m_title);
    if (detail) {
        m_detail = plainLabel(*detail, TextStyle::Caption, StyleColor::Secondary, this);
        m_detail->setWordWrap(true);
        texts->addWidget(m_detail);
    }
    row->addLayout(texts, 1);
    // The ground takes the clicks, the texts on it too.
    for (QWidget *part : {static_cast<QWidget *>(m_chevron), static_cast<QWidget *>(m_title),
                          static_cast<QWidget *>(m_detail)}) {
        if (part)
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    updateMargins();

    Accessibility::setElement(this, accessibilityLabel, {}, QAccessible::Button);
    connect(this, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        if (toggle)
            toggle();
    });
}

QString IdentityDisclosureLabel::title() const
{
    return m_title->text();
}

void IdentityDisclosureLabel::setTitle(const QString &title)
{
    if (m_title->text() != title)
        m_title->setText(title);
}

void IdentityDisclosureLabel::setExpanded(bool expanded)
{
    if (expanded == m_isExpanded)
        return;
    m_isExpanded = expanded;
    m_chevron->setName(chevron());
}

void IdentityDisclosureLabel::setAccessibilityLabel(const QString &label)
{
    if (accessibleName() != label)
        setAccessibleName(label);
}

void IdentityDisclosureLabel::setTopSpacing(int spacing)
{
    if (spacing == m_topSpacing)
        return;
    m_topSpacing = spacing;
    updateMargins();
    update();
}

QString IdentityDisclosureLabel::chevron() const
{
    return m_isExpanded ? u"chevron.down"_s : u"chevron.right"_s;
}

QRect IdentityDisclosureLabel::groundRect() const
{
    return rect().adjusted(0, m_topSpacing, 0, 0);
}

int IdentityDisclosureLabel::verticalPadding() const
{
    return m_detail ? paddingWithDetail : paddingWithoutDetail;
}

void IdentityDisclosureLabel::updateMargins()
{
    layout()->setContentsMargins(horizontalPadding, m_topSpacing + verticalPadding(), horizontalPadding,
                                 verticalPadding());
    // The keyboard's ring goes round the ground, not the room above it.
    setProperty(FocusRing::marginsProperty, QVariant::fromValue(QMargins(0, m_topSpacing, 0, 0)));
}

void IdentityDisclosureLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ground = groundRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Style::withOpacity(Style::color(StyleColor::Secondary, palette()), groundOpacity));
    painter.drawRoundedRect(ground, cornerRadius, cornerRadius);
}

bool IdentityDisclosureLabel::hitButton(const QPoint &position) const
{
    return groundRect().contains(position);
}
