#pragma once

#include "core/ScanSnapshot.h"
#include "views/components/Refreshable.h"

#include <QFrame>
#include <QHash>
#include <QSet>

class AppModel;
class ElidedLabel;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RemovedGrantRow;
class SymbolView;

/// The note above the Changes list on the permissions that the reviewed baseline holds and the current
/// scan no longer has (`AppModel::removedGrants`): one line with their count, "Mark All Reviewed" and an
/// explanation; opened with its disclosure button, it also lists each one with its own "Mark Reviewed".
/// Both buttons accept the removals into the baseline through `AppModel::markReviewed(keys)`; when that is
/// refused or fails, the rows simply stay (the model publishes why).
///
/// Starts collapsed; the open or closed state lasts as long as the note. The open list is 38 points per
/// row, as high as all its rows where the window has the room; given less, it keeps at least 152 (four
/// rows) and scrolls. Its scroll bar takes the note's trailing padding, so the rows' buttons stay in line
/// with Mark All Reviewed whether it shows or not. Rows are kept by key across refreshes. Writes the model
/// only from its buttons.
class RemovedGrantsNote final : public QFrame, public Refreshable
{
    Q_OBJECT
public:
    static constexpr int rowPitch = 38;
    static constexpr int maximumListHeight = 152;

    explicit RemovedGrantsNote(AppModel &model, QWidget *parent = nullptr);
    ~RemovedGrantsNote() override;

    void refresh() override;

    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    /// "1 permission removed since your last review", else "<n> permissions removed since …".
    [[nodiscard]] static QString summary(qsizetype count);
    /// The least height of the open list for `count` rows: 38 per row, at most 152.
    [[nodiscard]] static int listHeight(qsizetype count);

    [[nodiscard]] QAbstractButton *disclosureButton() const { return m_disclosure; }
    [[nodiscard]] QPushButton *markAllButton() const { return m_markAll; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    /// The open list; null while the note is collapsed (the list is not built then).
    [[nodiscard]] QScrollArea *list() const { return m_list; }
    /// The rows of the open list, in order.
    [[nodiscard]] QList<RemovedGrantRow *> rows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void toggleExpanded();
    void showRows();
    void placeRowsBesideScrollBar();

    AppModel &m_model;
    bool m_expanded = false;
    QSet<QString> m_removedKeys; ///< the keys of the rows the last refresh showed
    QAbstractButton *m_disclosure = nullptr;
    SymbolView *m_chevron = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_markAll = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QString, RemovedGrantRow *> m_rows;
};

/// One removed permission in the open note: "<permission> for <app>", the identifier cut in the middle
/// when long, and "Mark Reviewed", which accepts this row alone.
class RemovedGrantRow final : public QWidget
{
    Q_OBJECT
public:
    RemovedGrantRow(AppModel &model, const GrantSnapshotEntry &entry, QWidget *parent = nullptr);

    [[nodiscard]] const GrantSnapshotEntry &entry() const { return m_entry; }
    void setEntry(const GrantSnapshotEntry &entry);

    [[nodiscard]] ElidedLabel *titleLabel() const { return m_title; }
    [[nodiscard]] ElidedLabel *identifierLabel() const { return m_identifier; }
    [[nodiscard]] QPushButton *markButton() const { return m_mark; }

private:
    GrantSnapshotEntry m_entry;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_identifier = nullptr;
    QPushButton *m_mark = nullptr;
};
