#pragma once

#include "model/SidebarItem.h"
#include "views/components/Refreshable.h"

#include <QWidget>

#include <optional>

class AppModel;
class QVBoxLayout;
class TwoOptionToggle;
class UtilityGrantView;

/// The Review page's switch between its two modes: "Needs review <n>" (the granted permissions that
/// need review, whatever the search) and "Changes <m>" (the changed grants plus the removed baseline
/// rows). The mode is `AppModel::viewMode` itself; a click anywhere on the pill clears the search and the
/// highlighted grant and flips the mode.
class ReviewModePicker final : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewModePicker(AppModel &model, QWidget *parent = nullptr);

    /// Brings the titles and the chosen half up to date; `changeCount` is the Changes mode's count, none
    /// while the changes could not be checked.
    void update(std::optional<int> changeCount);

    /// `recentChanges` while the model's page is the Changes mode, else `needsAttention`.
    [[nodiscard]] static SidebarItem selection(const AppModel &model);

    [[nodiscard]] TwoOptionToggle *toggle() const { return m_toggle; }

private:
    void onClicked();

    AppModel &m_model;
    TwoOptionToggle *m_toggle = nullptr;
};

/// The Review page: the title "Review" with the mode switch, and the grant list of the mode, which
/// marks what needs review expected (Needs review) or accepts changes into the reviewed baseline
/// (Changes). Each mode's list is built anew whenever the mode changes, so it starts with nothing
/// ticked. Keeps nothing of the model; writes it only through the switch and the list.
class ReviewWorkspaceView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit ReviewWorkspaceView(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    /// "Nothing needs review right now." with the explanation below it, over an empty Needs review list.
    [[nodiscard]] static QString needsReviewEmptyText();
    /// What an empty Changes list says: that nothing changed, or, while the changes could not be checked
    /// (a permission database or the reviewed baseline could not be read), that and why.
    [[nodiscard]] static QString changesEmptyText(const AppModel &model);
    /// The Changes mode's count: the changed grants and the removed baseline rows.
    [[nodiscard]] static int changeCount(const AppModel &model);

    [[nodiscard]] ReviewModePicker *modePicker() const { return m_picker; }
    /// The list of the mode on show.
    [[nodiscard]] UtilityGrantView *grantList() const { return m_list; }

private:
    void showEmptyText();

    AppModel &m_model;
    QVBoxLayout *m_layout = nullptr;
    ReviewModePicker *m_picker = nullptr;
    UtilityGrantView *m_list = nullptr;
    SidebarItem m_shownMode = SidebarItem::needsAttention;
};
