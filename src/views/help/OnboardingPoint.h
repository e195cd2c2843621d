#pragma once

#include <QWidget>

struct HelpPoint;
class QLabel;

/// One row of the welcome, coverage and cleanup help sheets: the point's symbol in the accent colour
/// beside its title and, below the title, its explanation, which wraps onto as many lines as it needs.
/// Title and explanation are shown exactly as given.
class OnboardingPoint final : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingPoint(const HelpPoint &point, QWidget *parent = nullptr);

    [[nodiscard]] QString icon() const { return m_icon; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }

    /// The width the symbol's column takes.
    static constexpr int iconColumnWidth = 28;

private:
    QString m_icon;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
};
