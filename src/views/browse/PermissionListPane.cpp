#include "views/browse/PermissionListPane.h"

#include "model/AppModel.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionGroupRow.h"
#include "views/browse/PermissionGroupsCache.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/ListCursor.h"
#include "views/components/ListRows.h"
#include "views/components/PlainLabel.h"
#include "views/components/Symbols.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr int barHorizontalPadding = 12;
constexpr int barVerticalPadding = 8;
constexpr int footerHorizontalPadding = 12;
constexpr int footerVerticalPadding = 10;
constexpr int footerSpacing = 5;
constexpr qreal footerBackgroundOpacity = 0.04;
/// The selection's inset from the list's sides, and the rows' from the selection's edges.
constexpr int highlightInset = 8;
constexpr int rowSideMargin = highlightInset + 6;
constexpr int rowHeight = 28;
constexpr int titleHeight = 28;
constexpr int titleBottomMargin = 3;
constexpr int noneHeight = 24;

constexpr int keyRole = Qt::UserRole;
/// Where a permission's row holds its service: the id `ListCursor` reads.
constexpr int serviceRole = ListRows::idRole;

constexpr RiskBand bandOrder[] = {RiskBand::High, RiskBand::Medium, RiskBand::Low, RiskBand::Unknown};

QString itemKey(const QListWidgetItem *item)
{
    return item->data(keyRole).toString();
}

/// The coverage footer's background: the secondary colour, faintly.
class FooterFrame final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Style::withOpacity(Style::color(StyleColor::Secondary, palette()),
                                                    footerBackgroundOpacity));
    }
};

} // namespace

QString PermissionListPane::Line::key() const
{
    switch (kind) {
    case Kind::title:
        return u"title|"_s + rawValue(band);
    case Kind::none:
        return u"none|"_s + rawValue(band);
    case Kind::group:
        break;
    }
    return u"group|"_s + service;
}

PermissionListPane::PermissionListPane(AppModel &model, PermissionGroupsCache &groups, QWidget *parent)
    : QWidget(parent), m_model(model), m_groups(groups)
{
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(barHorizontalPadding, barVerticalPadding, barHorizontalPadding,
                                  barVerticalPadding);
    m_hideTrusted = new QCheckBox(tr("Hide trusted"), bar);
    barLayout->addWidget(m_hideTrusted);
    barLayout->addStretch(1);
    connect(m_hideTrusted, &QCheckBox::clicked, this,
            [this](bool checked) { m_model.setHideTrustedApps(checked); });

    QWidget *listFrame = ListRows::makeList(this, 0, highlightInset, m_list);
    m_list->setAccessibleName(tr("Permissions"));
    // Each row is read as the element its row widget makes: name, value and whether it is selected.
    Accessibility::readRowsFromIndexWidgets(m_list);
    Accessibility::setHint(m_list,
                           tr("Use the arrow keys to choose a permission. Its details appear on the right."));
    connect(m_list, &QListWidget::itemSelectionChanged, this, &PermissionListPane::onSelectionChanged);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(divider(Qt::Horizontal, this));
    column->addWidget(listFrame, 1);
    if (m_model.edition().appStoreMode) {
        column->addWidget(divider(Qt::Horizontal, this));
        m_footer = makeFooter();
        column->addWidget(m_footer);
    }
    refresh();
}

QWidget *PermissionListPane::makeFooter()
{
    auto *footer = new FooterFrame(this);
    auto *title = new QHBoxLayout;
    auto *symbol = new SymbolView(u"lock.shield"_s, Style::color(StyleColor::Primary),
                                  Style::pixelSize(TextStyle::Callout) + 2, footer);
    title->addWidget(symbol, 0, Qt::AlignVCenter);
    title->addWidget(plainLabel(tr("Permission coverage"), TextStyle::Callout, QFont::DemiBold,
                                StyleColor::Primary, footer),
                     0, Qt::AlignVCenter);
    title->addStretch(1);
    QPushButton *details = linkButton(tr("Details"), {}, TextStyle::Subheadline, footer);
    connect(details, &QPushButton::clicked, this, [this] { m_model.setIsShowingCoverage(true); });
    title->addWidget(details, 0, Qt::AlignVCenter);

    QLabel *text =
        plainLabel(tr("This App Store version lists high-risk system permissions. Camera, Microphone, "
                      "Photos, and other per-user permissions remain in System Settings."),
                   TextStyle::Caption, StyleColor::Secondary, footer);
    text->setWordWrap(true);

    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(footerHorizontalPadding, footerVerticalPadding, footerHorizontalPadding,
                               footerVerticalPadding);
    layout->setSpacing(footerSpacing);
    layout->addLayout(title);
    layout->addWidget(text);
    return footer;
}

QString PermissionListPane::sectionTitle(RiskBand band)
{
    switch (band) {
    case RiskBand::High:
        return u"High risk"_s;
    case RiskBand::Medium:
        return u"Medium risk"_s;
    case RiskBand::Low:
        return u"Lower risk"_s;
    case RiskBand::Unknown:
        break;
    }
    return u"Unrecognized"_s;
}

void PermissionListPane::refresh()
{
    {
        const QSignalBlocker blocker(m_hideTrusted);
        m_hideTrusted->setChecked(m_model.hideTrustedApps());
    }
    const QList<PermissionGroup> &groups = m_groups.groups();
    applyLines(lines(groups), groups);
    const std::optional<PermissionGroup> selected = m_groups.selected();
    applySelection(selected ? std::optional<QString>(selected->id) : std::nullopt);
}

QList<PermissionListPane::Line> PermissionListPane::lines(const QList<PermissionGroup> &groups) const
{
    // "None" stands for an empty band only while nothing at all is searched; a blank counts as a search.
    const bool showsEmptyBands = m_model.searchText().isEmpty() && !m_model.edition().appStoreMode;
    QList<Line> result;
    for (const RiskBand band : bandOrder) {
        QList<Line> rows;
        for (const PermissionGroup &group : groups) {
            if (group.riskBand == band)
                rows.append({Line::Kind::group, band, group.id});
        }
        if (rows.isEmpty() && !showsEmptyBands)
            continue;
        result.append({Line::Kind::title, band, {}});
        if (rows.isEmpty())
            result.append({Line::Kind::none, band, {}});
        result.append(rows);
    }
    return result;
}

void PermissionListPane::applyLines(const QList<Line> &lines, const QList<PermissionGroup> &groups)
{
    QHash<QString, const PermissionGroup *> groupOf;
    for (const PermissionGroup &group : groups)
        groupOf.insert(group.id, &group);
    QSet<QString> remaining;
    for (const Line &line : lines)
        remaining.insert(line.key());

    const bool wasApplying = m_applyingSelection;
    m_applyingSelection = true; // removing a selected row changes the selection; that is no user choice
    int position = 0;
    for (const Line &line : lines) {
        const QString key = line.key();
        // Lines that are no longer listed go; one still wanted further down stays for its turn.
        while (position < m_list->count()) {
            const QString current = itemKey(m_list->item(position));
            if (current == key || remaining.contains(current))
                break;
            delete m_list->takeItem(position);
        }
        const PermissionGroup *group = line.kind == Line::Kind::group ? groupOf.value(line.service) : nullptr;
        QListWidgetItem *item = position < m_list->count() ? m_list->item(position) : nullptr;
        if (item && itemKey(item) == key) {
            if (auto *row = qobject_cast<PermissionGroupRow *>(m_list->itemWidget(item))) {
                row->setGroup(*group);
                permissionContextMenu(row, m_model, group->id, std::nullopt);
            }
        } else {
            insertLine(position, line, group);
        }
        remaining.remove(key);
        ++position;
    }
    while (m_list->count() > position)
        delete m_list->takeItem(position);
    m_applyingSelection = wasApplying;
}

void PermissionListPane::insertLine(int position, const Line &line, const PermissionGroup *group)
{
    auto *item = new QListWidgetItem;
    item->setData(keyRole, line.key());
    if (line.kind == Line::Kind::group) {
        item->setData(serviceRole, line.service);
        item->setSizeHint(QSize(0, rowHeight));
        m_list->insertItem(position, item);
        auto *row = new PermissionGroupRow(m_model, *group);
        row->setContentsMargins(rowSideMargin, 0, rowSideMargin, 0);
        permissionContextMenu(row, m_model, group->id, std::nullopt);
        m_list->setItemWidget(item, row);
        return;
    }
    // Titles and "None" are drawn by labels of their own and cannot be chosen.
    const bool title = line.kind == Line::Kind::title;
    const QString text = title ? sectionTitle(line.band) : tr("None");
    item->setFlags(Qt::NoItemFlags);
    item->setData(Qt::AccessibleTextRole, text);
    item->setSizeHint(QSize(0, title ? titleHeight : noneHeight));
    m_list->insertItem(position, item);
    QLabel *label = title ? plainLabel(text, TextStyle::Subheadline, QFont::DemiBold, StyleColor::Secondary)
                          : plainLabel(text, TextStyle::Callout, StyleColor::Tertiary);
    label->setAlignment(Qt::AlignLeft | (title ? Qt::AlignBottom : Qt::AlignVCenter));
    label->setContentsMargins(rowSideMargin, 0, rowSideMargin, title ? titleBottomMargin : 0);
    m_list->setItemWidget(item, label);
}

void PermissionListPane::applySelection(const std::optional<QString> &service)
{
    ListCursor::showSelection(*m_list, service);
    updateRowLooks();
}

std::optional<QString> PermissionListPane::selectedService() const
{
    return ListCursor::selectedID(*m_list);
}

PermissionGroupRow *PermissionListPane::row(const QString &service) const
{
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem *item = m_list->item(index);
        if (item->data(serviceRole).toString() == service)
            return qobject_cast<PermissionGroupRow *>(m_list->itemWidget(item));
    }
    return nullptr;
}

void PermissionListPane::updateRowLooks()
{
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem *item = m_list->item(index);
        if (auto *row = qobject_cast<PermissionGroupRow *>(m_list->itemWidget(item)))
            row->setSelected(item->isSelected());
    }
}

void PermissionListPane::onSelectionChanged()
{
    updateRowLooks();
    if (m_applyingSelection)
        return;
    m_model.setSelectedPermissionService(selectedService());
}
