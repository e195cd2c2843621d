#pragma once

#include <QAbstractButton>

/// A button whose children draw its label and whose whole rectangle takes clicks, the blank parts too.
/// It draws only a focus frame of its own.
class RowButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RowButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
