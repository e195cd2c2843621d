#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QPushButton;

/// A small window-modal dialog with a bold title, a message and a row of buttons: the window's
/// confirmations and its result alert. Both texts are plain text, shown as given. Open it with `open()`.
///
/// A button runs its action first and then closes the dialog; any other way of closing it (Escape, the
/// window's close button) runs no action and only finishes it, so the host's `finished` handler is where
/// a dismissal is answered.
class MessageDialog final : public QDialog
{
    Q_OBJECT
public:
    enum class ButtonRole {
        Confirm,     ///< the dialog's action; Return presses it
        Destructive, ///< an action that cannot be undone: red, and Return does not press it
        Cancel,      ///< closes without acting
    };

    static constexpr int width = 420;

    explicit MessageDialog(QWidget *parent);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] QString message() const;
    void setMessage(const QString &message);

    /// Adds a button after those already there; the platform's button order decides where it sits.
    QPushButton *addButton(const QString &text, ButtonRole role, std::function<void()> action = {});
    /// Removes every button (the host rebuilds them when what it asks changes).
    void clearButtons();
    /// The buttons in the order they were added.
    [[nodiscard]] QList<QPushButton *> buttons() const { return m_added; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitHeight();

    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QList<QPushButton *> m_added;
    QPushButton *m_default = nullptr; ///< what Return presses
};
