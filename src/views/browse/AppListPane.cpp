#include "views/browse/AppListPane.h"

#include "model/AppModel.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Accessibility.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/PlainLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int barHorizontalPadding = 12;
constexpr int barVerticalPadding = 8;
constexpr int barSpacing = 14;
} // namespace

AppListPane::AppListPane(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(barHorizontalPadding, barVerticalPadding, barHorizontalPadding,
                            barVerticalPadding);
    bar->setSpacing(barSpacing);
    if (!model.edition().appStoreMode) {
        m_highRiskOnly = new QCheckBox(tr("High-risk only"), this);
        bar->addWidget(m_highRiskOnly);
        connect(m_highRiskOnly, &QCheckBox::clicked, this,
                [this](bool on) { m_model.setAppsHighRiskOnly(on); });
    }
    m_hideTrusted = new QCheckBox(tr("Hide trusted"), this);
    bar->addWidget(m_hideTrusted);
    connect(m_hideTrusted, &QCheckBox::clicked, this, [this](bool on) { m_model.setHideTrustedApps(on); });
    bar->addStretch(1);
    m_count = plainLabel({}, TextStyle::Caption, StyleColor::Secondary, this);
    bar->addWidget(m_count);

    m_list = new AppGroupList(this);
    m_list->setAccessibleName(tr("Apps"));
    Accessibility::setHint(m_list,
                           tr("Use the arrow keys to choose an app. Its details appear on the right."));
    m_list->setMenuFill([this](QMenu &menu, const QString &appKey) {
        // The menu of the app's first granted grant, as listed now (none for an app holding only denied
        // ones).
        for (const AppGroup &group : std::as_const(m_groups)) {
            if (group.id == appKey)
                fillAppContextMenu(menu, m_model,
                                   group.granted.isEmpty() ? std::nullopt
                                                           : std::optional(group.granted.first()));
        }
    });
    connect(m_list, &AppGroupList::selectedByUser, this, &AppListPane::onSelectedByUser);
    connect(&model, &AppModel::scanApplied, this, [this] { m_scanApplied = true; });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(divider(Qt::Horizontal, this));
    column->addWidget(m_list, 1);
    m_noMatches = new EmptySelection(tr("No matches."), this);
    m_noMatches->hide();
    column->addWidget(m_noMatches, 1);

    refresh();
}

std::optional<QString> AppListPane::selectionKey(const std::optional<QString> &stored,
                                                 const QList<AppGroup> &groups)
{
    if (groups.isEmpty())
        return std::nullopt;
    const bool listed =
        stored && std::any_of(groups.cbegin(), groups.cend(),
                              [&stored](const AppGroup &group) { return group.id == *stored; });
    return listed ? stored : groups.first().id;
}

void AppListPane::refresh()
{
    m_groups = m_model.filteredAppGroups();
    if (m_highRiskOnly)
        m_highRiskOnly->setChecked(m_model.appsHighRiskOnly());
    m_hideTrusted->setChecked(m_model.hideTrustedApps());
    m_count->setText(m_groups.size() == 1 ? tr("1 app") : tr("%1 apps").arg(m_groups.size()));

    QList<AppGroupRow> rows;
    rows.reserve(m_groups.size());
    for (const AppGroup &group : std::as_const(m_groups))
        rows.append(AppGroupRow::of(group, m_model.isTrusted(group.id),
                                    m_model.permissionReviewCount(group.granted)));
    m_list->setRows(rows);
    if (m_scanApplied) {
        // The scan may have seen apps go or come back; the rows' values alone do not tell.
        m_list->refreshIcons();
        m_scanApplied = false;
    }
    m_list->showSelection(selectionKey(m_model.selectedAppKey(), m_groups));
    // A search that finds no app says so instead of leaving a blank list.
    const bool noMatches = m_groups.isEmpty() && !m_model.searchText().trimmed().isEmpty();
    m_noMatches->setVisible(noMatches);
    m_list->setVisible(!noMatches);
}

void AppListPane::onSelectedByUser(const std::optional<QString> &appKey)
{
    if (m_model.selectedAppKey() != appKey)
        m_model.setSelectedAppKey(appKey);
}
