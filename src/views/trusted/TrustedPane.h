#pragma once

#include "core/Records.h"
#include "views/components/Refreshable.h"

#include <QHash>
#include <QWidget>

#include <optional>

class AppDetailPane;
struct AppGroup;
class AppGroupList;
class AppModel;
class EmptySelection;
class ListDetailSplit;
class QLabel;
class QStackedLayout;

/// The Trusted page: the apps the user trusts now, with their current permissions or fully, listed as on
/// the Apps page (every row with the trusted seal), and the chosen app's detail beside the list. Without
/// any trusted app, a two-line text says how to trust one.
///
/// The highlighted row is `AppModel::selectedTrustedAppKey()`, else the first listed app, highlighted
/// without being stored; the user's pick is stored as it is. The detail shows the app of that key among
/// all apps, so an app untrusted while it is chosen stays in the detail until another row is picked. The
/// pane grants and withdraws no trust itself: the rows' menu and the detail's trust button do. Nothing of
/// the model is kept between refreshes; rows are kept by app key. Main thread only.
class TrustedPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit TrustedPane(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    /// The key the list highlights: the stored choice, else the first trusted app; none without any.
    [[nodiscard]] static std::optional<QString> listSelection(const AppModel &model);
    /// The app the detail shows: the one of `listSelection` among all app groups; none when no group has it.
    [[nodiscard]] static std::optional<AppGroup> detailGroup(const AppModel &model);

    /// The text shown while no app is trusted, or null while the list is.
    [[nodiscard]] EmptySelection *emptyText() const;
    [[nodiscard]] ListDetailSplit *split() const { return m_split; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] AppGroupList *list() const { return m_list; }
    [[nodiscard]] AppDetailPane *detail() const { return m_detail; }

private:
    AppModel &m_model;
    QStackedLayout *m_pages = nullptr;
    EmptySelection *m_empty = nullptr;
    ListDetailSplit *m_split = nullptr;
    QLabel *m_count = nullptr;
    AppGroupList *m_list = nullptr;
    AppDetailPane *m_detail = nullptr;
    /// Per listed app, the grant its menu is built from.
    QHash<QString, std::optional<Grant>> m_menuGrants;
    bool m_scanApplied = false;
};
