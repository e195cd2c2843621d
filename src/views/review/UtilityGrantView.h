#pragma once

#include "core/Records.h"
#include "views/components/Refreshable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class DeletedAppsBanner;
class DetailView;
class EmptySelection;
class ListDetailSplit;
class QAbstractButton;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;
class RemovedGrantsNote;
class SearchField;
class SymbolView;
class UtilityGrantRow;
enum class UtilityReviewAction;

/// The grant list of the Review page (both modes) and of the High risk page, with the highlighted
/// grant's detail beside it. The host says which grants are listed, in which order (`GrantSource`, read
/// on every refresh), what an empty list says, whether the deleted-apps banner may show and which review
/// action the list offers.
///
/// Two selections live side by side: the highlighted row is `AppModel::selectedGrantID` (the window's
/// selection, shown by the detail); the ticked rows are this view's own set of journal keys, so both rows
/// of a permission that both databases hold tick together. With a review action the list has a search
/// field (`AppModel::searchText`), a check box on every row (a click on the row, or Space on the selected
/// row, ticks it; assistive technology reads it as a checked row) and a selection bar whose "Mark Reviewed"
/// marks the ticked grants expected and accepts their changes (`AppModel::markExpected`); the ticks are
/// cleared when that succeeds and kept when it fails. A tick whose row leaves the list (a rescan, the
/// search) is dropped for good. Without a review action rows only highlight.
///
/// Above the list: the deleted-apps banner (counting listed rows of missing apps) and, for the review of
/// changes, the removed-permissions note. An empty list gives way to the empty text, or to "No matches."
/// when a search emptied it; while the search text is not empty the search field stays above it, so the
/// user sees why the list is empty and can clear it. Rows are kept by grant id across refreshes. The list
/// holds an item for every grant but builds a row's widgets only as the row comes near the view (within a
/// screenful), or when a row is asked for (`row`, `rowButton`, `checkBox`, assistive technology), so a
/// list of hundreds costs what a screenful costs. A refresh writes nothing; only clicks, typing and the
/// buttons do. Main thread only.
class UtilityGrantView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    static constexpr int listMinimumWidth = 340;
    static constexpr int listIdealWidth = 400;
    static constexpr int listMaximumWidth = 480;
    static constexpr int detailMinimumWidth = 420;

    /// The listed grants, in display order, as the model holds them now.
    using GrantSource = std::function<QList<Grant>(const AppModel &)>;

    UtilityGrantView(AppModel &model, GrantSource grants, const QString &emptyText,
                     bool showDeletedAppsCleanup, std::optional<UtilityReviewAction> reviewAction,
                     QWidget *parent = nullptr);
    ~UtilityGrantView() override;

    void refresh() override;

    [[nodiscard]] std::optional<UtilityReviewAction> reviewAction() const { return m_reviewAction; }
    [[nodiscard]] const QList<Grant> &grants() const { return m_grants; }
    /// The journal keys of the listed grants while there is a review action; empty without one.
    [[nodiscard]] const QSet<QString> &reviewKeys() const { return m_reviewKeys; }
    /// The ticked journal keys.
    [[nodiscard]] const QSet<QString> &reviewSelection() const { return m_reviewSelection; }
    /// The listed rows whose app is missing.
    [[nodiscard]] qsizetype missingReviewCount() const { return m_missingReviewCount; }

    /// "<n> selected", else "Select permissions" (marking expected) or "Select changes".
    [[nodiscard]] static QString selectionStatus(qsizetype ticked, UtilityReviewAction action);

    [[nodiscard]] DeletedAppsBanner *deletedAppsBanner() const { return m_banner; }
    /// The removed-permissions note; null while it is not shown.
    [[nodiscard]] RemovedGrantsNote *removedGrantsNote() const { return m_note; }
    [[nodiscard]] EmptySelection *emptySelection() const { return m_empty; }
    /// The text an empty list shows when no search emptied it.
    void setEmptyText(const QString &text);
    [[nodiscard]] ListDetailSplit *split() const { return m_split; }
    /// The search field; null without a review action.
    [[nodiscard]] SearchField *searchField() const { return m_searchField; }
    [[nodiscard]] QWidget *selectionBar() const { return m_selectionBar; }
    [[nodiscard]] QLabel *selectionStatusLabel() const { return m_status; }
    [[nodiscard]] QPushButton *selectAllButton() const { return m_selectAll; }
    [[nodiscard]] QPushButton *markReviewedButton() const { return m_markReviewed; }
    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] DetailView *detail() const { return m_detail; }

    /// The row of the grant with `grantID`, and what the list shows it in, built now if it was not; null
    /// when it is not listed.
    [[nodiscard]] UtilityGrantRow *row(const QString &grantID) const;
    /// The clickable row (the check box and the row) of a list with a review action; else null.
    [[nodiscard]] QAbstractButton *rowButton(const QString &grantID) const;
    [[nodiscard]] SymbolView *checkBox(const QString &grantID) const;
    /// The ids of the rows in list order.
    [[nodiscard]] QStringList rowIDs() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct RowParts
    {
        QWidget *widget = nullptr;         ///< what the list item shows
        QAbstractButton *button = nullptr; ///< with a review action: the row as a button
        SymbolView *check = nullptr;
        UtilityGrantRow *row = nullptr;
    };

    void refreshBanner();
    void refreshNote();
    void showEmptyText();
    void showBody();
    void placeSearch(QVBoxLayout *target);
    void showRows();
    [[nodiscard]] RowParts makeRow(const Grant &grant);
    /// The parts of the row at list position `index`, built, highlighted and ticked now if they were not.
    RowParts builtRow(int index);
    /// The parts of the listed row of `grantID`; none when it is not listed.
    [[nodiscard]] RowParts builtRow(const QString &grantID) const;
    /// Builds the rows within a screenful of the view.
    void buildRowsNearView();
    void showHighlight();
    void showHighlight(const RowParts &parts, bool highlighted);
    void showTicks();
    void showTick(const RowParts &parts);
    void onRowClicked(const QString &grantID);
    /// Ticks the listed row of `grantID`, or unticks it.
    void toggleTick(const QString &grantID);
    void onListSelectionChanged();
    void onSelectAll();
    void onMarkReviewed();

    AppModel &m_model;
    GrantSource m_source;
    QString m_emptyText; ///< shown while the list is empty, unless a search emptied it
    const std::optional<UtilityReviewAction> m_reviewAction;
    const bool m_showDeletedAppsCleanup;

    QList<Grant> m_grants;
    QSet<QString> m_reviewKeys;
    QSet<QString> m_reviewSelection;
    qsizetype m_missingReviewCount = 0;

    QVBoxLayout *m_layout = nullptr;
    DeletedAppsBanner *m_banner = nullptr;
    QFrame *m_bannerDivider = nullptr;
    RemovedGrantsNote *m_note = nullptr;
    QFrame *m_noteDivider = nullptr;
    QWidget *m_emptyPage = nullptr;
    QVBoxLayout *m_emptyLayout = nullptr;
    EmptySelection *m_empty = nullptr;
    ListDetailSplit *m_split = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QWidget *m_searchRow = nullptr;
    QFrame *m_searchDivider = nullptr;
    SearchField *m_searchField = nullptr;
    QWidget *m_selectionBar = nullptr;
    QFrame *m_selectionDivider = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_markReviewed = nullptr;
    QListWidget *m_list = nullptr;
    DetailView *m_detail = nullptr;
    QHash<QString, RowParts> m_rows; ///< the built rows
    int m_rowHeight = 0;             ///< of the rows built so far; 0 before the first
    bool m_syncingRows = false;      ///< the list's items are being brought in line with the grants
};
