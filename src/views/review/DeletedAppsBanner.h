#pragma once

#include <QFrame>

class AppModel;
class QLabel;
class QPushButton;

/// The orange strip above a grant list that counts the listed permissions of apps no longer on this Mac
/// and offers "How to remove…", which raises the cleanup-help sheet. The count is the host's; the banner
/// keeps no state and writes only the sheet's flag.
class DeletedAppsBanner final : public QFrame
{
    Q_OBJECT
public:
    DeletedAppsBanner(AppModel &model, qsizetype count, QWidget *parent = nullptr);

    [[nodiscard]] qsizetype count() const { return m_count; }
    void setCount(qsizetype count);

    /// The singular sentence for 1, the plural one with the number for any other count.
    [[nodiscard]] static QString message(qsizetype count);

    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QPushButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qsizetype m_count = 0;
    QLabel *m_message = nullptr;
    QPushButton *m_remove = nullptr;
};
