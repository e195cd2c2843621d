#pragma once

#include <QWidget>

class AppModel;

/// Stands in for a page whose own view is not part of the program yet: the page's title and its symbol,
/// centred on the window background.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }

private:
    QString m_title;
};

/// Stands in for the overview page until it has its own view: its title, and the link into the full
/// workspace so the other pages can be reached.
class OverviewPlaceholder final : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewPlaceholder(AppModel &model, QWidget *parent = nullptr);
};
