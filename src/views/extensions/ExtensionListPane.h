#pragma once

#include "core/ExtensionScanner.h"
#include "views/components/Refreshable.h"
#include "views/extensions/ExtensionsInfoPopover.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class ExtensionGroupRow;
struct ExtensionGroup;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;
class SegmentedControl;

/// The list column of the Extensions page: the grouping picker ("By Extension" / "By App"), the number of
/// entries the last scan found (no number until the first inventory has come), the "About this list"
/// popover, a notice that names each source the inventory could not read and why, and one row per
/// extension group.
///
/// The highlighted row is `AppModel::selectedExtensionGroup()`: the stored choice, else the first group,
/// highlighted without being stored. Picking a row stores its id, deselecting stores none; choosing another
/// grouping while groups are listed clears the stored choice so the new grouping's first group shows.
/// Nothing else is written. Main thread only.
class ExtensionListPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit ExtensionListPane(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    [[nodiscard]] SegmentedControl *groupingPicker() const { return m_picker; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    /// The notice of sources that could not be read; hidden while there is none.
    [[nodiscard]] QWidget *sourceNotice() const { return m_notice; }
    /// The notice's lines, top to bottom, as shown.
    [[nodiscard]] QStringList sourceNoticeLines() const;
    [[nodiscard]] QToolButton *infoButton() const { return m_infoButton; }
    /// Whether the "About this list" popover is open.
    [[nodiscard]] bool showInfo() const { return m_showInfo; }
    /// The popover; null until it has first been opened.
    [[nodiscard]] ExtensionsInfoPopover *infoPopover() const { return m_infoPopover; }
    [[nodiscard]] QListWidget *list() const { return m_list; }
    /// The body shown when there are no extensions, and its text.
    [[nodiscard]] QWidget *emptyState() const { return m_empty; }
    [[nodiscard]] QLabel *emptyText() const { return m_emptyText; }
    [[nodiscard]] ExtensionGroupRow *row(int index) const;
    /// The group id of the highlighted row; none when no row is.
    [[nodiscard]] std::optional<QString> highlightedGroupID() const;

private:
    void onGroupingPicked(int index);
    void onRowSelectionChanged();
    void toggleInfo();
    void showRows();
    /// Highlights the model's selected group, writing nothing.
    void showSelection();
    void insertRow(int index, const ExtensionGroup &group);
    /// Shows the sources the inventory could not read; rebuilt only when they change.
    void showSourceProblems();

    AppModel &m_model;
    SegmentedControl *m_picker = nullptr;
    QLabel *m_count = nullptr;
    QFrame *m_notice = nullptr;
    QList<ExtensionScanner::SourceProblem> m_shownProblems;
    QToolButton *m_infoButton = nullptr;
    QPointer<ExtensionsInfoPopover> m_infoPopover;
    bool m_showInfo = false;
    QStackedWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    QListWidget *m_list = nullptr;
};
