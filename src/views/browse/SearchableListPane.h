#pragma once

#include "views/components/Refreshable.h"

#include <QWidget>

class AppModel;
class SearchField;

/// A list column topped by the window's search field: the field (placeholder "Search"), a divider, then
/// the content the host gives, which takes the rest of the column. The Apps and Permissions pages wrap
/// their lists in it, so both filter by the one search text of the model.
///
/// The field shows `AppModel::searchText` and writes it only when the user types or clears; a refresh
/// brings the field up to date without disturbing focus or cursor, then refreshes the content when that
/// is `Refreshable`. Owns the content; keeps nothing of the model.
class SearchableListPane final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    SearchableListPane(AppModel &model, QWidget *content, QWidget *parent = nullptr);

    void refresh() override;

    [[nodiscard]] SearchField *searchField() const { return m_searchField; }
    [[nodiscard]] QWidget *content() const { return m_content; }

private:
    AppModel &m_model;
    SearchField *m_searchField = nullptr;
    QWidget *m_content = nullptr;
};
