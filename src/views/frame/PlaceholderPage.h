#pragma once

#include <QDialog>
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

/// Stands in for a sheet whose content is not part of the program yet: a window-modal dialog of the
/// sheet's size with its title and a "Close" button. Closing it in any way finishes the dialog.
class PlaceholderSheet final : public QDialog
{
    Q_OBJECT
public:
    PlaceholderSheet(const QString &title, QSize size, QWidget *parent);

    [[nodiscard]] QString title() const { return m_title; }

private:
    QString m_title;
};
