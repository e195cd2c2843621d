#pragma once

#include <QFrame>

#include <functional>

class QLineEdit;
class QToolButton;

/// The program's one search box: a magnifier, a borderless text field and, while the text is not empty
/// (a single blank counts), a clear button, in a rounded, lightly filled frame. The width is the host's.
///
/// It holds the text only to show it: the host owns the search text, reacts to `textEdited` (typing or
/// the clear button, never a programmatic change) and hands the text back with `setText`, which leaves
/// the field alone when nothing changed, so focus, cursor and selection survive the round trip. The
/// placeholder is shown as given and is the field's accessibility label. Escape in a field with text clears
/// it as the clear button does; in an empty field it goes on to the window. The field never moves the
/// keyboard focus itself. Main thread only.
class SearchField final : public QFrame
{
    Q_OBJECT
public:
    explicit SearchField(const QString &placeholder, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    /// The host's text; does nothing when the field already shows it. Emits nothing.
    void setText(const QString &text);
    [[nodiscard]] QString placeholder() const { return m_placeholder; }

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QToolButton *clearButton() const { return m_clear; }

    /// Gives `edit`, a plain field that searches, this field's Escape: with text in it, Escape empties it,
    /// before any shortcut, popover or sheet takes the key, then calls `cleared`; in an empty field Escape
    /// goes on as before.
    static void clearTextOnEscape(QLineEdit *edit, std::function<void()> cleared);

Q_SIGNALS:
    /// The user changed the text: typed, or pressed the clear button or Escape (then with the empty text).
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onClear();
    void updateClearButton();

    QString m_placeholder;
    QLineEdit *m_edit = nullptr;
    QToolButton *m_clear = nullptr;
};
