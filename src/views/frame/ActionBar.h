#pragma once

#include <QWidget>

class AppModel;
class QPushButton;

/// The strip along the top of the full workspace. Holds the Back button to the overview; the scan
/// actions (Refresh, Export, Mark Reviewed) join it on the trailing side.
class ActionBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ActionBar(AppModel &model, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *backButton() const { return m_back; }

private:
    void onBack();

    AppModel &m_model;
    QPushButton *m_back = nullptr;
};
