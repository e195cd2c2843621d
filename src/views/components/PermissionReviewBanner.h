#pragma once

#include "views/components/Refreshable.h"

#include <QFrame>

class AppModel;
class QLabel;
class QPushButton;

/// The orange strip above the Apps and Permissions pages that counts the granted permissions needing
/// review (`AppModel::visiblePermissionAttentionGrants`) and opens the Review page in its Needs review
/// mode, returning to the page the user came from. The host decides when it shows; it keeps no state.
class PermissionReviewBanner final : public QFrame, public Refreshable
{
    Q_OBJECT
public:
    explicit PermissionReviewBanner(AppModel &model, QWidget *parent = nullptr);

    /// Recounts the grants.
    void refresh() override;

    /// "1 app permission needs review", or "%1 app permissions need review" for any other count.
    [[nodiscard]] static QString message(qsizetype count);

    /// The number of grants the last refresh counted.
    [[nodiscard]] qsizetype count() const { return m_count; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton *openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppModel &m_model;
    qsizetype m_count = 0;
    QLabel *m_message = nullptr;
    QPushButton *m_open = nullptr;
};
