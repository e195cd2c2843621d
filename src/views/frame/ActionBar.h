#pragma once

#include "views/components/Refreshable.h"

#include <QPointer>
#include <QWidget>

class AppModel;
class BusyIndicator;
class MessageDialog;
class QPushButton;
class SymbolView;

/// The strip along the top of the full workspace: Back to the overview on the leading side; Refresh,
/// Export (not in the App Store edition) and Mark Reviewed on the trailing side.
///
/// Refresh shows a spinner and is disabled while either scan runs. Mark Reviewed is disabled while the
/// permission scan has blocking issues, its hover help then saying why; with change markers or removed
/// rows to clear it asks first. The bar's only state of its own is that confirmation, which goes with the
/// bar. A refresh never writes the model. Main thread only.
class ActionBar final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit ActionBar(AppModel &model, QWidget *parent = nullptr);

    /// Follows the scan flags, the blocking issues and, while the confirmation is open, its count.
    void refresh() override;

    [[nodiscard]] QPushButton *backButton() const { return m_back; }
    [[nodiscard]] QPushButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] BusyIndicator *refreshSpinner() const { return m_spinner; }
    /// Null in the App Store edition, which has no Export.
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }
    [[nodiscard]] QPushButton *markReviewedButton() const { return m_markReviewed; }
    /// The always-enabled holder of Mark Reviewed that carries its hover help, so the help also explains
    /// why the button is disabled.
    [[nodiscard]] QWidget *markReviewedHost() const { return m_markReviewedHost; }
    /// The open Mark Reviewed confirmation, or null.
    [[nodiscard]] MessageDialog *markReviewedConfirmation() const;

    /// What the confirmation says for `changeCount` markers and removed rows.
    [[nodiscard]] static QString markReviewedMessage(int changeCount);

private:
    void onBack();
    void onRefresh();
    void onExport();
    void onMarkReviewed();
    [[nodiscard]] int changeCount() const;

    AppModel &m_model;
    QPushButton *m_back = nullptr;
    QPushButton *m_refresh = nullptr;
    SymbolView *m_refreshSymbol = nullptr;
    BusyIndicator *m_spinner = nullptr;
    QPushButton *m_export = nullptr;
    QWidget *m_markReviewedHost = nullptr;
    QPushButton *m_markReviewed = nullptr;
    QPointer<MessageDialog> m_confirmation;
};
