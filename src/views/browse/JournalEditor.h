#pragma once

#include "core/JournalEntry.h"
#include "core/Records.h"
#include "views/components/Refreshable.h"

#include <QWidget>

class AppModel;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class ReviewDatePopover;

/// Edits the user's journal entry of one grant: its status, its review date and its note. Holds no copy
/// of the entry: every control shows `AppModel::entry()` and every change goes at once to the model
/// (`updateStatus`, `updateReviewDate`, `updateNote`), which saves Journal.json before it returns. There
/// is no Save button.
///
/// From top to bottom: "Status" with a 150-point picker of the four statuses; while the status is Review
/// later, "Review date" with a button showing the date ("Mar 7, 2025"; today while the entry has none)
/// that opens and closes a calendar popover; "Your note" with a hint naming the permission; and the note
/// field, seven lines tall whatever it holds, with an example sentence for the grant's service as its
/// placeholder. Picking a day saves it, sets Review later and leaves the calendar open.
///
/// Each keystroke in the note saves the whole note. A refresh leaves the note field alone unless the
/// model's note has changed by other means than the field's own saves, so the refresh that follows a
/// save never moves the cursor or the focus, and when a save fails (the model then reports
/// `journalError`) the typed text stays in the field, where the next keystroke saves it again. The
/// status picker and the date show the model's values, the last saved ones.
///
/// Hosts (the grant detail, the grant review sheet) keep one editor and call `setGrant` when the grant
/// changes, then `refresh()` after every model change; the popover stays as it is across grants while
/// the new grant's entry is also Review later. A refresh never writes the model. The model must outlive
/// the editor. Main thread only.
class JournalEditor final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    static constexpr int pickerWidth = 150;
    static constexpr int noteLines = 7;
    static constexpr int notePadding = 10;
    static constexpr int noteMinimumHeight = 150;

    JournalEditor(AppModel &model, const Grant &grant, QWidget *parent = nullptr);
    ~JournalEditor() override;

    [[nodiscard]] const Grant &grant() const { return m_grant; }
    /// Edits another grant's entry from now on and shows it.
    void setGrant(const Grant &grant);
    void refresh() override;

    /// The note field's placeholder: "Example: I allow <app>" and a tail chosen by the grant's service.
    [[nodiscard]] static QString examplePlaceholder(const Grant &grant);
    /// The hint under "Your note", naming the grant's permission.
    [[nodiscard]] static QString noteHint(const Grant &grant);

    /// Whether the review-date calendar is open.
    [[nodiscard]] bool isChoosingReviewDate() const;

    [[nodiscard]] QComboBox *statusPicker() const { return m_status; }
    /// The review-date button; hidden unless the status is Review later.
    [[nodiscard]] QPushButton *reviewDateButton() const { return m_dateButton; }
    [[nodiscard]] QCalendarWidget *calendar() const;
    [[nodiscard]] QPlainTextEdit *noteField() const { return m_note; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void onStatusActivated(int index);
    void onDateButtonClicked();
    void onDayChosen(QDate day);
    /// Selects `date` in the calendar, as the saved review date.
    void showInCalendar(QDate date);
    void onNoteEdited();
    /// The date the button and the calendar show: the entry's review date in local time, else now.
    [[nodiscard]] static QDateTime shownReviewDate(const JournalEntry &entry);
    void showNote(const JournalEntry &entry, bool grantChanged);

    AppModel &m_model;
    Grant m_grant;
    /// The journal key whose note the field shows, and that note as the model held it after the field
    /// last took it or saved into it.
    QString m_noteKey;
    QString m_modelNote;
    /// The review date the calendar was last set to: the arrow keys move its selection away from it.
    QDate m_calendarDate;

    QComboBox *m_status = nullptr;
    QWidget *m_dateRow = nullptr;
    QPushButton *m_dateButton = nullptr;
    ReviewDatePopover *m_popover = nullptr;
    QLabel *m_hint = nullptr;
    QFrame *m_noteFrame = nullptr;
    QPlainTextEdit *m_note = nullptr;
};
