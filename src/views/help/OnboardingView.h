#pragma once

#include "model/AppConfig.h"

#include <QDialog>
#include <QList>

class AppModel;
class OnboardingPoint;
class QPushButton;

/// The welcome sheet: what the program covers, that it works locally and changes nothing without a
/// confirmation, in the points of the edition, with "Get Started" (also Return), which records that the
/// welcome has been seen and lowers the model's flag. Until the welcome has been completed the user cannot
/// close it any other way: Escape and the title bar do nothing. Shown again after that (from the settings),
/// Escape closes it as it closes the other sheets. Built anew on each presentation; main thread only.
class OnboardingView final : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{520, 540};

    OnboardingView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent = nullptr);

    [[nodiscard]] QList<OnboardingPoint *> points() const { return m_points; }
    [[nodiscard]] QPushButton *getStartedButton() const { return m_getStarted; }
    /// Null in App Store mode.
    [[nodiscard]] QPushButton *fullDiskAccessButton() const { return m_fullDiskAccess; }

    /// Closes the sheet only when the welcome had been completed before it was shown; otherwise does
    /// nothing, as only "Get Started" ends the welcome. The presenter closes the sheet with `done()`.
    void reject() override;

private:
    AppModel &m_model;
    bool m_completedBefore = false;
    QList<OnboardingPoint *> m_points;
    QPushButton *m_getStarted = nullptr;
    QPushButton *m_fullDiskAccess = nullptr;
};
