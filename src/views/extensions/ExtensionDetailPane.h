#pragma once

#include "model/ModelEnumerations.h"
#include "views/components/Refreshable.h"

#include <QHash>
#include <QWidget>

#include <optional>

class AppModel;
class EmptySelection;
class ExtensionRow;
class ExtensionRowCursor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SectionLabel;
struct ExtensionGroup;

/// The detail column of the Extensions page: the selected extension group's icon, title and subtitle, a
/// button to Login Items & Extensions in System Settings, a caption counting the entries ("3 apps",
/// "1 extension") and one `ExtensionRow` per entry. "Select an extension" when there is no group.
///
/// Read-only: it calls only `AppModel::openLoginItemsExtensions()`. Rows are kept by entry id while the
/// grouping stays; a grouping change builds them anew. The rows make one Tab stop, with the arrow keys
/// between them (`ExtensionRowCursor`). Main thread only.
class ExtensionDetailPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit ExtensionDetailPane(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    /// "<n> extension(s)" grouped by app, "<n> app(s)" grouped by extension ("s" unless n is 1).
    [[nodiscard]] static QString countCaption(qsizetype count, ExtensionGrouping grouping);

    [[nodiscard]] EmptySelection *emptySelection() const { return m_emptySelection; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    /// The header icon: an app icon, a symbol, or null.
    [[nodiscard]] QWidget *headerIcon() const { return m_icon; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] QPushButton *manageButton() const { return m_manage; }
    [[nodiscard]] SectionLabel *caption() const { return m_caption; }
    /// The rows in their order on screen.
    [[nodiscard]] QList<ExtensionRow *> rows() const;
    /// The row Tab stops at; null while there is no row.
    [[nodiscard]] ExtensionRow *rowsTabStop() const;

private:
    void showGroup(const ExtensionGroup &group);
    void showHeaderIcon(const ExtensionGroup &group);
    void showRows(const ExtensionGroup &group, ExtensionGrouping grouping);
    void removeRows(const QHash<QString, ExtensionRow *> &rows);

    AppModel &m_model;
    QStackedWidget *m_stack = nullptr;
    EmptySelection *m_emptySelection = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_header = nullptr;
    QWidget *m_icon = nullptr;
    std::optional<QString> m_iconPath;
    std::optional<QString> m_iconSymbol;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_manage = nullptr;
    SectionLabel *m_caption = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QString, ExtensionRow *> m_rows;
    ExtensionRowCursor *m_cursor = nullptr;
    std::optional<ExtensionGrouping> m_rowsGrouping;
    std::optional<QString> m_shownGroupID;
};
