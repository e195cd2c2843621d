#pragma once

#include <QWidget>

class AppModel;
class QPushButton;

/// The bar above a focused page: one Back button that returns to `AppModel::focusedReturnDestination`
/// (usually the overview) and consumes it. No title, no background of its own.
class FocusedNavigationBar final : public QWidget
{
    Q_OBJECT
public:
    explicit FocusedNavigationBar(AppModel &model, QWidget *parent = nullptr);

    /// Updates the hover help and the hint from the model.
    void refresh();

    [[nodiscard]] QPushButton *backButton() const { return m_back; }

    /// "Return to the overview", or "Return to " and the destination's page title.
    [[nodiscard]] static QString hoverText(const AppModel &model);
    /// "Returns to Overview", or "Returns to %1" with the destination's page title.
    [[nodiscard]] static QString accessibilityHint(const AppModel &model);

private:
    void onBack();

    AppModel &m_model;
    QPushButton *m_back = nullptr;
};
