#include "views/review/ReviewWorkspaceView.h"

#include "model/AppModel.h"
#include "views/browse/DetailView.h"
#include "views/components/Accessibility.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/PlainLabel.h"
#include "views/components/TwoOptionToggle.h"
#include "views/review/UtilityGrantView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int headerSpacing = 16;
constexpr int headerHorizontalPadding = 12;
constexpr int headerVerticalPadding = 8;

QString needsReviewTitle(const AppModel &model)
{
    return u"Needs review "_s + QString::number(model.visiblePermissionAttentionGrants().size());
}

/// "Changes" and the count; no count while the changes could not be checked.
QString changesTitle(std::optional<int> changeCount)
{
    return changeCount ? u"Changes "_s + QString::number(*changeCount) : u"Changes"_s;
}

/// The Changes mode's list: the changed grants that match the search, in the model's order.
QList<Grant> searchedChangeGrants(const AppModel &model)
{
    QList<Grant> grants = model.reviewChangeGrants();
    grants.removeIf([&model](const Grant &grant) { return !model.searchMatches(grant); });
    return grants;
}

} // namespace

ReviewModePicker::ReviewModePicker(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toggle = new TwoOptionToggle(
        needsReviewTitle(model), changesTitle(0), selection(model) == SidebarItem::recentChanges,
        tr("Review category"), [this] { onClicked(); }, this);
    layout->addWidget(m_toggle);
}

void ReviewModePicker::update(std::optional<int> changeCount)
{
    m_toggle->setTitles(needsReviewTitle(m_model), changesTitle(changeCount));
    m_toggle->setTrailingSelected(selection(m_model) == SidebarItem::recentChanges);
}

SidebarItem ReviewModePicker::selection(const AppModel &model)
{
    return model.viewMode() == SidebarItem::recentChanges ? SidebarItem::recentChanges
                                                          : SidebarItem::needsAttention;
}

void ReviewModePicker::onClicked()
{
    m_model.setSearchText(QString());
    m_model.setViewMode(selection(m_model) == SidebarItem::recentChanges ? SidebarItem::needsAttention
                                                                         : SidebarItem::recentChanges);
    m_model.setSelectedGrantID(std::nullopt);
}

ReviewWorkspaceView::ReviewWorkspaceView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(headerHorizontalPadding, headerVerticalPadding, headerHorizontalPadding,
                            headerVerticalPadding);
    row->setSpacing(headerSpacing);
    const QString title = tr("Review");
    QLabel *titleLabel = plainLabel(title, TextStyle::Headline, StyleColor::Primary, header);
    Accessibility::setElement(titleLabel, title, {}, QAccessible::Heading);
    row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_picker = new ReviewModePicker(model, header);
    row->addWidget(m_picker, 0, Qt::AlignVCenter);
    m_layout->addWidget(header);
    m_layout->addWidget(divider(Qt::Horizontal, this));

    refresh();
}

void ReviewWorkspaceView::refresh()
{
    m_picker->update(m_model.changesUncheckedReason() ? std::nullopt
                                                      : std::optional<int>(changeCount(m_model)));
    const SidebarItem mode = ReviewModePicker::selection(m_model);
    if (m_list && mode == m_shownMode) {
        m_list->refresh();
        showEmptyText();
        return;
    }
    // Each mode is a list of its own: a new one starts with nothing ticked.
    if (m_list) {
        // Deleted later: the change may come from a click inside the old list.
        m_list->hide();
        m_list->deleteLater();
    }
    m_shownMode = mode;
    if (mode == SidebarItem::recentChanges) {
        m_list = new UtilityGrantView(m_model, searchedChangeGrants, changesEmptyText(m_model), false,
                                      UtilityReviewAction::acknowledgeChanges, this);
    } else {
        m_list = new UtilityGrantView(
            m_model, [](const AppModel &model) { return model.needsAttentionGrants(); },
            needsReviewEmptyText(), true, UtilityReviewAction::markExpected, this);
    }
    m_layout->addWidget(m_list, 1);
    if (isVisible())
        m_list->show();
}

QString ReviewWorkspaceView::needsReviewEmptyText()
{
    return tr(
        "Nothing needs review right now.\n\nPermissions appear here when their review date arrives or you "
        "mark them Remove soon.");
}

QString ReviewWorkspaceView::changesEmptyText(const AppModel &model)
{
    if (const std::optional<QString> reason = model.changesUncheckedReason())
        return tr("Changes since your last review couldn't be checked.") + u"\n\n"_s + *reason;
    // The removed permissions are listed in the note above the empty list.
    if (!model.removedGrants().isEmpty())
        return tr("No other changes since your last review.");
    return tr("No changes since your last review.");
}

void ReviewWorkspaceView::showEmptyText()
{
    // Only the Changes list's text follows the model: the baseline can fail, or recover, while it shows.
    if (m_shownMode != SidebarItem::recentChanges)
        return;
    m_list->setEmptyText(changesEmptyText(m_model));
}

int ReviewWorkspaceView::changeCount(const AppModel &model)
{
    return int(model.reviewChangeGrants().size() + model.removedGrants().size());
}
