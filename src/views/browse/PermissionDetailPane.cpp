#include "views/browse/PermissionDetailPane.h"

#include "model/AppModel.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/PermissionIconName.h"
#include "views/components/PlainLabel.h"
#include "views/components/RiskBadge.h"
#include "views/components/SectionLabel.h"
#include "views/components/Symbols.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 18;
constexpr int spacing = 16;
constexpr int headerSpacing = 12;
constexpr int titleSpacing = 4;
constexpr int symbolFrameWidth = 30;
constexpr int symbolSide = 22;

} // namespace

PermissionDetailPane::PermissionDetailPane(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_empty = new EmptySelection(u"Select a permission"_s, this);

    auto *content = new QWidget;
    m_symbol = new SymbolView({}, Style::color(StyleColor::Accent), symbolSide, content);
    m_symbol->setFixedSize(symbolFrameWidth, symbolSide);
    m_name = plainLabel({}, TextStyle::Title3, QFont::DemiBold, StyleColor::Primary, content);
    m_explanation = plainLabel({}, TextStyle::Callout, StyleColor::Secondary, content);
    m_explanation->setWordWrap(true);
    m_badge = new RiskBadge(RiskBand::Unknown, false, QuickHoverHelpPlacement::Leading, content);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    titles->addWidget(m_name);
    titles->addWidget(m_explanation);
    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->addWidget(m_symbol, 0, Qt::AlignTop);
    header->addLayout(titles, 1);
    header->addWidget(m_badge, 0, Qt::AlignTop);

    m_settings = borderedButton(tr("Show in Privacy Settings"), u"arrow.up.forward.app"_s, std::nullopt, content);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_service)
            m_model.openPermissionSettings(*m_service);
    });
    m_countLabel = new SectionLabel({}, content);
    m_rowLayout = new QVBoxLayout;
    m_rowLayout->setSpacing(spacing);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addLayout(header);
    column->addWidget(m_settings, 0, Qt::AlignLeft);
    column->addWidget(divider(Qt::Horizontal, content));
    column->addWidget(m_countLabel);
    column->addLayout(m_rowLayout);
    column->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);

    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);
    refresh();
}

QString PermissionDetailPane::countText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? u" app"_s : u" apps"_s) + u" with this permission"_s;
}

void PermissionDetailPane::refresh()
{
    const std::optional<PermissionGroup> group = m_model.selectedPermissionGroup();
    if (!group) {
        m_service.reset();
        applyRows({});
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    showGroup(*group);
    m_stack->setCurrentWidget(m_scroll);
}

void PermissionDetailPane::showGroup(const PermissionGroup &group)
{
    const bool otherPermission = m_service != group.id;
    m_service = group.id;
    m_symbol->setName(permissionIconName(group.id));
    m_name->setText(group.displayName);
    m_explanation->setText(group.explanation);
    m_badge->setBand(group.riskBand);
    m_countLabel->setText(countText(group.grants.size()));
    applyRows(group.grants);
    if (otherPermission)
        m_scroll->verticalScrollBar()->setValue(0);
}

void PermissionDetailPane::applyRows(const QList<Grant> &grants)
{
    QStringList order;
    order.reserve(grants.size());
    QHash<QString, AppLinkRow *> rows;
    rows.reserve(grants.size());
    for (const Grant &grant : grants) {
        const QString id = grant.id();
        if (rows.contains(id))
            continue; // a scan lists a grant once; a repeat would only show the same row twice
        AppLinkRow *row = m_rows.take(id);
        if (row) {
            row->setGrant(grant);
        } else {
            row = new AppLinkRow(m_model, grant, [this, id] { openApp(id); });
        }
        grantContextMenu(row, m_model, grant);
        order.append(id);
        rows.insert(id, row);
    }
    // What is left is no longer listed. Deleted later: the change may come from a click on the row.
    for (AppLinkRow *gone : std::as_const(m_rows)) {
        m_rowLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = rows;
    if (order == m_order)
        return;
    for (int index = 0; index < order.size(); ++index) {
        AppLinkRow *row = m_rows.value(order.at(index));
        if (m_rowLayout->indexOf(row) == index)
            continue;
        m_rowLayout->removeWidget(row);
        m_rowLayout->insertWidget(index, row);
    }
    m_order = order;
}

QList<AppLinkRow *> PermissionDetailPane::rows() const
{
    QList<AppLinkRow *> shown;
    for (const QString &id : m_order)
        shown.append(m_rows.value(id));
    return shown;
}

void PermissionDetailPane::openApp(const QString &grantId)
{
    if (const AppLinkRow *row = m_rows.value(grantId))
        m_model.showApp(row->grant().app.bestIdentifier());
}
