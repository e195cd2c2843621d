#pragma once

#include <QScrollArea>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

/// The caption under a form control: caption font, secondary colour, wrapped onto as many lines as it
/// needs. Plain text.
[[nodiscard]] QLabel *formCaption(const QString &text, QWidget *parent = nullptr);

/// One section of a grouped form: a header above a rounded box whose rows are parted by hairlines.
class FormSection : public QWidget
{
    Q_OBJECT
public:
    explicit FormSection(const QString &header, QWidget *parent = nullptr);

    [[nodiscard]] QString header() const { return m_header; }

    /// Adds a row below the others: `leading` on the leading side, `trailing` (optional) on the trailing
    /// side and `caption` (optional, plain text) directly below them. Returns the row.
    QWidget *addRow(QWidget *leading, QWidget *trailing = nullptr, const QString &caption = {});
    /// Adds a row with the text `label` on the leading side and `value` on the trailing side.
    QWidget *addLabeledRow(const QString &label, QWidget *value);
    /// Adds `button` as a row that it fills to its edges, so a click anywhere on the row presses it. It is
    /// given the rows' margins as its contents margins, to draw its content where other rows have theirs.
    QWidget *addButtonRow(QWidget *button);
    /// Adds a row as `addRow` does, at `position` among the rows (0: first; past the end: last).
    QWidget *insertRow(int position, QWidget *leading, QWidget *trailing = nullptr, const QString &caption = {});
    /// Takes a row made by this section out of it and deletes it later.
    void removeRow(QWidget *row);
    /// Moves a row made by this section to `position` among the rows, keeping the widget.
    void moveRow(QWidget *row, int position);
    [[nodiscard]] int rowCount() const;
    /// The row at `position`; null when there is none.
    [[nodiscard]] QWidget *rowAt(int position) const;

private:
    /// Puts `row` at `position` among the rows, with the hairline that parts it from its neighbours.
    void placeRow(QWidget *row, int position);
    /// Takes `row` and its hairline out of the layout.
    void unplaceRow(QWidget *row);

    QString m_header;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

/// A grouped form: its sections one below the other on the window background, scrolling vertically
/// when they do not fit.
class GroupedForm final : public QScrollArea
{
    Q_OBJECT
public:
    explicit GroupedForm(QWidget *parent = nullptr);

    /// Adds `section` below the others; the form takes ownership.
    void addSection(FormSection *section);

private:
    QVBoxLayout *m_sections = nullptr;
};
