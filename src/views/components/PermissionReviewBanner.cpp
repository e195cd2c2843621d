#include "views/components/PermissionReviewBanner.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 10;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 9;
constexpr int minimumGap = 12;
constexpr int symbolSize = 15;
constexpr qreal fillOpacity = 0.1;

} // namespace

PermissionReviewBanner::PermissionReviewBanner(AppModel &model, QWidget *parent)
    : QFrame(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One element holding the message and the button, so they are read together as the strip's.
    Accessibility::setContainer(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(
        new SymbolView(u"exclamationmark.shield.fill"_s, Style::color(StyleColor::Orange), symbolSize, this),
        0, Qt::AlignVCenter);
    m_message = plainLabel(QString(), TextStyle::Callout, QFont::Medium, StyleColor::Primary, this);
    row->addWidget(m_message, 0, Qt::AlignVCenter);
    // At least the minimum gap before the button, however narrow the strip.
    row->addSpacing(minimumGap - spacing);
    row->addStretch(1);
    m_open = makeSmallButton(tr("Open Review"), this);
    row->addWidget(m_open, 0, Qt::AlignVCenter);

    connect(m_open, &QPushButton::clicked, this,
            [this] { m_model.openDestination(SidebarItem::needsAttention, m_model.viewMode()); });
    refresh();
}

void PermissionReviewBanner::refresh()
{
    m_count = m_model.visiblePermissionAttentionCount();
    const QString text = message(m_count);
    if (m_message->text() != text)
        m_message->setText(text);
}

QString PermissionReviewBanner::message(qsizetype count)
{
    return count == 1 ? tr("1 app permission needs review") : tr("%1 app permissions need review").arg(count);
}

QString PermissionReviewBanner::text() const
{
    return m_message->text();
}

void PermissionReviewBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Style::withOpacity(Style::color(StyleColor::Orange, palette()), fillOpacity));
}
