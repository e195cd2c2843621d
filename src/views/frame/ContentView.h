#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class ActionDialogs;
class AppModel;
class GrantReviewSheet;
class IssueBar;
class QDialog;
class QVBoxLayout;

/// The whole content of the main window. Shows the reading screen until the first permission scan has
/// been applied, then one of the three window modes that `AppModel::viewMode` and `isFullView` choose,
/// and presents the model's sheets while their flags are raised; a sheet raised while an action dialog is
/// on screen opens once it has been answered, and an action dialog raised over a sheet opens over it.
///
/// Keeps no state of its own: it follows the model's `changed()` one event-loop turn later (a burst of
/// writes, such as a Back press, gives one update) and rebuilds only what the change concerns. Writes the
/// model only when the user closes a sheet or answers an action dialog. Main thread only.
///
/// The keyboard's focus stays where the user sent it: a mode left from inside it gives the focus to the new
/// page's main control, and a control disabled while it holds the focus keeps it
/// (`ReadingOrder::keepsFocus`).
class ContentView final : public QWidget
{
    Q_OBJECT
public:
    enum class Mode {
        reading,       ///< before the first scan, whatever the mode properties hold
        overview,      ///< `viewMode` global, not the full view
        focusedPage,   ///< another page, not the full view
        fullWorkspace, ///< `isFullView`, whatever the page
    };

    /// The sheets, in the order they are attached.
    enum class Sheet { onboarding, cleanupHelp, coverage };

    explicit ContentView(AppModel &model, QWidget *parent = nullptr);
    ~ContentView() override;

    /// The mode the model asks for.
    [[nodiscard]] static Mode modeFor(const AppModel &model);
    /// The mode on screen.
    [[nodiscard]] Mode mode() const { return m_mode; }
    /// The presented sheet, or null.
    [[nodiscard]] QDialog *presentedSheet(Sheet sheet) const;
    /// The sheet of `AppModel::reviewingGrant`, presented while it holds a grant; null otherwise.
    [[nodiscard]] GrantReviewSheet *grantReviewSheet() const;
    /// The confirmation of pending actions and the alert of action messages, for every mode.
    [[nodiscard]] ActionDialogs *actionDialogs() const { return m_actionDialogs; }
    /// The bar of scan issues and file errors at the top of the mode; null on the reading screen. Hidden
    /// while it has nothing to say.
    [[nodiscard]] IssueBar *issueBar() const { return m_issueBar; }

    /// Brings the view up to date with the model now instead of on the next event-loop turn.
    void refresh();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void scheduleRefresh();
    void showMode(Mode mode);
    void refreshIssueBar();
    void presentSheets();
    void present(Sheet sheet, bool raised);
    void presentGrantReview();

    AppModel &m_model;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_root = nullptr;
    IssueBar *m_issueBar = nullptr;
    ActionDialogs *m_actionDialogs = nullptr;
    Mode m_mode = Mode::reading;
    bool m_refreshScheduled = false;
    std::array<QPointer<QDialog>, 3> m_sheets;
    QPointer<GrantReviewSheet> m_grantReview;
};
