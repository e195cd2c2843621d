#pragma once

#include "model/AppConfig.h"

#include <QDialog>
#include <QList>

class AppModel;
class OnboardingPoint;
class QScrollArea;

/// The sheet "Removing leftover permissions": why permissions of deleted apps stay behind and four ways
/// to deal with them, easiest first, in a scroll area between the fixed header and buttons; "Open
/// Privacy Settings" opens System Settings and keeps the sheet open, "Done" (also Return) and Escape
/// close it. Built anew on each presentation; main thread only.
class CleanupHelpView final : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{560, 540};

    CleanupHelpView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent = nullptr);

    [[nodiscard]] QList<OnboardingPoint *> steps() const { return m_steps; }
    [[nodiscard]] QScrollArea *stepsArea() const { return m_stepsArea; }

private:
    QList<OnboardingPoint *> m_steps;
    QScrollArea *m_stepsArea = nullptr;
};
