#pragma once

#include "model/AppConfig.h"

#include <QDialog>
#include <QList>

class AppModel;
class OnboardingPoint;
class QPushButton;

/// The coverage sheet: what the program can and cannot see in this edition, with buttons that open the
/// Local Network and Login Items & Extensions settings (the sheet stays open) and, in App Store mode, a
/// link to the product page about it. "Done" (also Return) and Escape close it. Built anew on each
/// presentation; main thread only.
class CoverageView final : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{700, 580};

    CoverageView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent = nullptr);

    [[nodiscard]] QList<OnboardingPoint *> rows() const { return m_rows; }
    /// Null outside App Store mode.
    [[nodiscard]] QPushButton *detailsLink() const { return m_detailsLink; }

private:
    QList<OnboardingPoint *> m_rows;
    QPushButton *m_detailsLink = nullptr;
};
