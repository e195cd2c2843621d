#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

/// The platform's segmented picker: a row of segments of which exactly one is chosen. Its width is its
/// segments' natural width; the segment texts are shown as given. Each segment is a checkable button, so
/// assistive technology reads its text and whether it is chosen. The keyboard reaches the control as one
/// stop, ringed whole as the two-way switch is, and Left and Right choose the segment beside the chosen
/// one as a click on it does. Main thread only.
class SegmentedControl final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList &titles, QWidget *parent = nullptr);

    [[nodiscard]] int count() const;
    [[nodiscard]] int currentIndex() const;
    /// Chooses a segment without emitting `activated` (for showing the model's value).
    void setCurrentIndex(int index);
    [[nodiscard]] QAbstractButton *segment(int index) const;

Q_SIGNALS:
    /// The user chose segment `index` (also when it was already chosen).
    void activated(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QButtonGroup *m_group = nullptr;
};
