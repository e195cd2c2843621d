#pragma once

#include <QWidget>

/// The reading screen shown until the first permission scan has been applied: a spinner, "Reading
/// permissions" and "This should only take a moment.", centred. One accessibility element.
class InitialScanView final : public QWidget
{
    Q_OBJECT
public:
    explicit InitialScanView(QWidget *parent = nullptr);
};
