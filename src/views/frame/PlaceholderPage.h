#pragma once

#include <QWidget>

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
