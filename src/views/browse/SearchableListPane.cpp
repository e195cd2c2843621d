#include "views/browse/SearchableListPane.h"

#include "model/AppModel.h"
#include "views/components/Divider.h"
#include "views/components/SearchField.h"

#include <QVBoxLayout>

namespace {
constexpr int fieldHorizontalPadding = 12;
constexpr int fieldVerticalPadding = 8;
} // namespace

SearchableListPane::SearchableListPane(AppModel &model, QWidget *content, QWidget *parent)
    : QWidget(parent), m_model(model), m_content(content)
{
    m_searchField = new SearchField(tr("Search"), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(fieldHorizontalPadding, fieldVerticalPadding, fieldHorizontalPadding,
                                 fieldVerticalPadding);
    fieldRow->addWidget(m_searchField);
    column->addLayout(fieldRow);
    column->addWidget(divider(Qt::Horizontal, this));
    m_content->setParent(this);
    column->addWidget(m_content, 1);

    connect(m_searchField, &SearchField::textEdited, this,
            [this](const QString &text) { m_model.setSearchText(text); });
    m_searchField->setText(m_model.searchText());
}

void SearchableListPane::refresh()
{
    m_searchField->setText(m_model.searchText());
    refreshIfRefreshable(m_content);
}
