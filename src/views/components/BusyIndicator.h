#pragma once

#include <QWidget>

class QTimer;

/// The platform's indeterminate progress indicator: twelve spokes turning while the widget is shown.
/// Decorative: hidden from accessibility (the host describes what is in progress).
class BusyIndicator final : public QWidget
{
    Q_OBJECT
public:
    /// `size` is the square size in pixels (32 is the large control size, 16 the small one).
    explicit BusyIndicator(int size = 32, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_step = 0;
    QTimer *m_timer = nullptr;
};
