#include "views/trusted/TrustedPane.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "views/browse/AppDetailPane.h"
#include "views/browse/AppGroupList.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr QMargins headerPadding{12, 8, 12, 8};

} // namespace

TrustedPane::TrustedPane(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_pages = new QStackedLayout(this);

    // A plain text handed over as it is, its two sentences on two lines.
    m_empty = new EmptySelection(
        tr("No trusted apps yet.\nMark an app Trusted from the Apps view or its right-click menu."), this);
    // Untrusting the last app from its detail leaves the focus on the page, on this text.
    m_empty->holdPageFocus();
    m_pages->addWidget(m_empty);

    auto *listColumn = new QWidget;
    auto *column = new QVBoxLayout(listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(headerPadding);
    const QString title = tr("Apps you trust with their current permissions");
    header->addWidget(plainLabel(title, TextStyle::Caption, StyleColor::Secondary, listColumn));
    header->addStretch(1);
    m_count = plainLabel(QString(), TextStyle::Caption, StyleColor::Secondary, listColumn);
    header->addWidget(m_count);
    column->addLayout(header);
    column->addWidget(divider(Qt::Horizontal, listColumn));
    m_list = new AppGroupList(listColumn);
    m_list->setAccessibleName(title);
    column->addWidget(m_list, 1);
    // Built from the group's first granted grant; without one the menu is empty and does not open.
    m_list->setMenuFill([this](QMenu &menu, const QString &appKey) {
        fillAppContextMenu(menu, m_model, m_menuGrants.value(appKey));
    });
    connect(m_list, &AppGroupList::selectedByUser, this, [this](const std::optional<QString> &appKey) {
        if (m_model.selectedTrustedAppKey() != appKey)
            m_model.setSelectedTrustedAppKey(appKey);
    });
    connect(&model, &AppModel::scanApplied, this, [this] { m_scanApplied = true; });

    m_detail = new AppDetailPane(m_model, [&model = m_model] { return detailGroup(model); });
    m_split = new ListDetailSplit(listColumn, m_detail, this);
    m_pages->addWidget(m_split);

    refresh();
}

std::optional<QString> TrustedPane::listSelection(const AppModel &model)
{
    if (const std::optional<QString> &chosen = model.selectedTrustedAppKey())
        return chosen;
    const QList<AppGroup> trusted = model.trustedAppGroups();
    if (trusted.isEmpty())
        return std::nullopt;
    return trusted.first().id;
}

std::optional<AppGroup> TrustedPane::detailGroup(const AppModel &model)
{
    const std::optional<QString> key = listSelection(model);
    if (!key)
        return std::nullopt;
    // Among all apps: one untrusted while chosen is still shown.
    for (const AppGroup &group : model.appGroups()) {
        if (group.id == *key)
            return group;
    }
    return std::nullopt;
}

EmptySelection *TrustedPane::emptyText() const
{
    return m_pages->currentWidget() == m_empty ? m_empty : nullptr;
}

void TrustedPane::refresh()
{
    const QList<AppGroup> trusted = m_model.trustedAppGroups();
    if (trusted.isEmpty()) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    m_pages->setCurrentWidget(m_split);
    m_count->setText(QString::number(trusted.size()));
    QList<AppGroupRow> rows;
    rows.reserve(trusted.size());
    m_menuGrants.clear();
    for (const AppGroup &group : trusted) {
        // Every row shows the seal: fully trusted apps are trusted too.
        rows.append(AppGroupRow::of(group, true, m_model.permissionReviewCount(group.granted)));
        m_menuGrants.insert(group.id, group.granted.isEmpty() ? std::nullopt : std::optional(group.granted.first()));
    }
    m_list->setRows(rows);
    if (m_scanApplied) {
        // The scan may have seen apps go or come back; the rows' values alone do not tell.
        m_list->refreshIcons();
        m_scanApplied = false;
    }
    m_list->showSelection(m_model.selectedTrustedAppKey().value_or(trusted.first().id));
    m_detail->refresh();
}
