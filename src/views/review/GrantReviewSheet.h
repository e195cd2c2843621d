#pragma once

#include "core/Records.h"
#include "views/components/Refreshable.h"

#include <QDialog>

class AppModel;
class HeaderView;
class JournalEditor;
class QPushButton;

/// The "Review Permission" sheet of one grant: its header (with "Needs review" while the grant is due
/// for review or marked to be removed soon), the journal editor, whose every change is saved at once, and
/// "Manage in Privacy Settings", which opens the permission's pane and leaves the sheet open. "Done" (also
/// Return) and Escape close it; the presenter then lets the grant go. The grant is fixed for the sheet's
/// life. A refresh follows the journal; it never writes the model. Main thread only.
class GrantReviewSheet final : public QDialog, public Refreshable
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{560, 530};

    GrantReviewSheet(AppModel &model, const Grant &grant, QWidget *parent = nullptr);

    [[nodiscard]] const Grant &grant() const { return m_grant; }
    void refresh() override;

    [[nodiscard]] HeaderView *header() const { return m_header; }
    [[nodiscard]] JournalEditor *journalEditor() const { return m_journal; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }
    [[nodiscard]] QPushButton *settingsButton() const { return m_settings; }

private:
    AppModel &m_model;
    const Grant m_grant;
    HeaderView *m_header = nullptr;
    JournalEditor *m_journal = nullptr;
    QPushButton *m_done = nullptr;
    QPushButton *m_settings = nullptr;
};
