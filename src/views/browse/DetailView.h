#pragma once

#include "core/Records.h"
#include "views/components/Refreshable.h"

#include <QWidget>

#include <optional>

class AppModel;
class EmptySelection;
class HeaderView;
class InfoRow;
class JournalEditor;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class RawGrantDetails;
class SelectableElidedLine;

/// The review button a grant list gives the detail beside it; hosts hold it as an optional, absent when
/// the page offers no review button.
enum class UtilityReviewAction {
    acknowledgeChanges, ///< "Mark Reviewed" while the grant has a change marker
    markExpected,       ///< "Mark Reviewed" while the grant needs review
};

/// The detail column of a grant list (the review and High risk pages): everything known about the grant
/// that `AppModel::selectedGrantID` names, looked up in the last applied scan; "Select a change" when
/// nothing is selected or the selected grant is not in the scan. It is never handed a grant.
///
/// Top to bottom, scrolling: the grant's header; "Mark Reviewed" (as `reviewAction` and the grant's
/// state say; it marks the grant expected through `AppModel::markExpected`); "Show app in Finder" and
/// either "Disable" (selects the grant and leaves the reset to the confirmation dialog) or "Remove in
/// Settings"; the facts (Permission, Risk, State, Target for Automation, Modified, File, Path when the
/// app has one, each value on one line, cut in the middle and selectable whole) and the explanation;
/// the journal editor; the raw record.
///
/// The host places it (at least 420 wide, as wide as it may be) and calls `refresh()` after every model
/// change. A refresh updates the widgets in place: the journal editor, with its focus, cursor and open
/// calendar, and the raw record's expansion stay while the selection moves from grant to grant. Only
/// the buttons write the model. The model must outlive the view. Main thread only.
class DetailView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    DetailView(AppModel &model, std::optional<UtilityReviewAction> reviewAction, QWidget *parent = nullptr);
    ~DetailView() override;

    void refresh() override;

    [[nodiscard]] std::optional<UtilityReviewAction> reviewAction() const { return m_reviewAction; }
    /// The grant on show; none while "Select a change" is shown.
    [[nodiscard]] std::optional<Grant> shownGrant() const { return m_grant; }

    /// The grant the model's selection names in its last scan: the first with that id.
    [[nodiscard]] static std::optional<Grant> selectedGrant(const AppModel &model);
    /// The hover help of the review button for `action`.
    [[nodiscard]] static QString reviewHelp(UtilityReviewAction action);

    [[nodiscard]] EmptySelection *emptySelection() const { return m_empty; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] HeaderView *header() const { return m_header; }
    [[nodiscard]] QPushButton *reviewButton() const { return m_review; }
    [[nodiscard]] QPushButton *revealButton() const { return m_reveal; }
    [[nodiscard]] QPushButton *disableButton() const { return m_disable; }
    [[nodiscard]] QPushButton *settingsButton() const { return m_settings; }
    /// The facts row labelled `label` ("Permission", "Path", ...), hidden or not; null for another label.
    [[nodiscard]] InfoRow *infoRow(const QString &label) const;
    [[nodiscard]] QLabel *explanation() const { return m_explanation; }
    [[nodiscard]] JournalEditor *journalEditor() const { return m_journal; }
    [[nodiscard]] RawGrantDetails *rawDetails() const { return m_raw; }

private:
    void showGrant(const Grant &grant);
    [[nodiscard]] bool showsReviewButton(const Grant &grant) const;
    void onReview();
    void onReveal();
    void onDisable();
    void onSettings();

    AppModel &m_model;
    const std::optional<UtilityReviewAction> m_reviewAction;
    std::optional<Grant> m_grant;

    QStackedLayout *m_stack = nullptr;
    EmptySelection *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    HeaderView *m_header = nullptr;
    QPushButton *m_review = nullptr;
    QPushButton *m_reveal = nullptr;
    QPushButton *m_disable = nullptr;
    QPushButton *m_settings = nullptr;
    QList<InfoRow *> m_facts;
    InfoRow *m_target = nullptr;
    InfoRow *m_path = nullptr;
    QLabel *m_explanation = nullptr;
    JournalEditor *m_journal = nullptr;
    RawGrantDetails *m_raw = nullptr;
};

/// One fact of the grant detail: the label in a 74-point column in the secondary colour, then the value
/// on one line, cut in the middle when it is too long, selectable and copied whole. Both are shown as
/// given, in the callout font, on one baseline.
class InfoRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int labelWidth = 74;

    InfoRow(const QString &label, const QString &value, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const;
    [[nodiscard]] QString value() const;
    void setValue(const QString &value);
    [[nodiscard]] SelectableElidedLine *valueLine() const { return m_value; }

private:
    QLabel *m_label = nullptr;
    SelectableElidedLine *m_value = nullptr;
};
