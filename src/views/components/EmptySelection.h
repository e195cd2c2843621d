#pragma once

#include <QWidget>

class QLabel;

/// The quiet, centred message of an empty list or detail column. The text is shown exactly as given (not
/// looked up, never rich text), in the secondary colour, its lines centred, wrapping at 440 points and
/// keeping 32 points from each side.
class EmptySelection final : public QWidget
{
    Q_OBJECT
public:
    explicit EmptySelection(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString &text);

    /// Lets the text hold the keyboard's focus where it stands for a whole page that has no control: the
    /// focus of what it replaced stays on the page, is read out with it, and Tab goes on from there. It is
    /// no Tab stop of its own.
    void holdPageFocus();

private:
    QLabel *m_label = nullptr;
};
