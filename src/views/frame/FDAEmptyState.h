#pragma once

#include <QWidget>

class AppModel;
class QPushButton;

/// The Full Disk Access placeholder: stands in for the pages that show permission records (Apps,
/// Permissions, Review, High risk, Trusted) while those records cannot be read for want of Full Disk
/// Access. Says why the page is empty, offers to open the Full Disk Access pane of System Settings and
/// what the reading does and does not do. Keeps no state; main thread only.
class FDAEmptyState final : public QWidget
{
    Q_OBJECT
public:
    explicit FDAEmptyState(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *openButton() const { return m_open; }

private:
    QPushButton *m_open = nullptr;
};
