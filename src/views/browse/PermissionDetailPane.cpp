#include "views/browse/PermissionDetailPane.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/browse/AppLinkRow.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionGroupsCache.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/LazyRowColumn.h"
#include "views/components/PermissionIconName.h"
#include "views/components/PlainLabel.h"
#include "views/components/ReadingOrder.h"
#include "views/components/RiskBadge.h"
#include "views/components/SectionLabel.h"
#include "views/components/Symbols.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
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

PermissionDetailPane::PermissionDetailPane(AppModel &model, PermissionGroupsCache &groups, QWidget *parent)
    : QWidget(parent), m_model(model), m_groups(groups)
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

    m_settings = borderedButton(tr("Show in Privacy Settings"), u"arrow.up.forward.app"_s,
                                StyleColor::Primary, content);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_service)
            m_model.openPermissionSettings(*m_service);
    });
    m_countLabel = new SectionLabel({}, content);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addLayout(header);
    column->addWidget(m_settings, 0, Qt::AlignLeft);
    column->addWidget(divider(Qt::Horizontal, content));
    column->addWidget(m_countLabel);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are built as they come into view: a permission may be held by hundreds of apps.
    m_rowColumn = new LazyRowColumn(
        m_scroll, spacing, [this](int index) { return makeRow(index); },
        [this](QWidget *row, int index) { updateRow(row, index); }, content);
    column->addWidget(m_rowColumn);
    column->addStretch(1);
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
    const std::optional<PermissionGroup> group = m_groups.selected();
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
    // A control of the detail that held the focus would now act on another permission: the list of
    // permissions takes the focus.
    if (otherPermission)
        ReadingOrder::handFocusOn(m_scroll);
    m_service = group.id;
    m_symbol->setName(permissionIconName(group.id));
    m_name->setText(InvisibleCharacters::escaped(group.displayName));
    m_explanation->setText(group.explanation);
    m_badge->setBand(group.riskBand);
    m_countLabel->setText(countText(group.grants.size()));
    applyRows(group.grants);
    if (otherPermission)
        m_scroll->verticalScrollBar()->setValue(0);
}

void PermissionDetailPane::applyRows(const QList<Grant> &grants)
{
    m_grants.clear();
    m_grants.reserve(grants.size());
    QStringList keys;
    keys.reserve(grants.size());
    QSet<QString> listed;
    listed.reserve(grants.size());
    for (const Grant &grant : grants) {
        const QString id = grant.id();
        if (listed.contains(id))
            continue; // a scan lists a grant once; a repeat would only show the same row twice
        listed.insert(id);
        keys.append(id);
        m_grants.append(grant);
    }
    m_rowColumn->setKeys(keys);
}

QWidget *PermissionDetailPane::makeRow(int index)
{
    const Grant &grant = m_grants.at(index);
    auto *row = new AppLinkRow(m_model, grant, {});
    // The row shows other grants over time: it opens the app of the grant it shows when clicked.
    row->setNavigate([this, row] { m_model.showApp(row->grant().app.bestIdentifier()); });
    grantContextMenu(row, m_model, grant);
    return row;
}

void PermissionDetailPane::updateRow(QWidget *row, int index)
{
    auto *appRow = static_cast<AppLinkRow *>(row);
    appRow->setGrant(m_grants.at(index));
    grantContextMenu(appRow, m_model, m_grants.at(index));
}

QList<AppLinkRow *> PermissionDetailPane::rows() const
{
    QList<AppLinkRow *> built;
    for (QWidget *row : m_rowColumn->builtRows())
        built.append(static_cast<AppLinkRow *>(row));
    return built;
}
