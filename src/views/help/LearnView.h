#pragma once

#include "model/AppConfig.h"
#include "views/components/RowButton.h"
#include "views/help/HelpTexts.h"

#include <QList>
#include <QWidget>

class AppModel;
class QLabel;
class SymbolView;

/// One topic of the Learn page: a disclosure header (the topic's symbol and title) that shows or hides
/// the explanation below it. Starts collapsed; rows open and close independently. Assistive technology
/// reads the header as the title with the value "Expanded" or "Collapsed" and the matching hint.
class LearnRow final : public QWidget
{
    Q_OBJECT
public:
    explicit LearnRow(const LearnTopic &topic, QWidget *parent = nullptr);

    [[nodiscard]] const LearnTopic &topic() const { return m_topic; }
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] QAbstractButton *header() const { return m_header; }
    [[nodiscard]] QLabel *body() const { return m_body; }

private:
    void setExpanded(bool expanded);

    LearnTopic m_topic;
    bool m_expanded = false;
    RowButton *m_header = nullptr;
    SymbolView *m_disclosure = nullptr;
    QLabel *m_body = nullptr;
};

/// The Learn page: a header and four sections, "High-risk permissions", "Identity & code signing" and
/// "Managing access" with their topics, and "Coverage" with one row that raises the model's coverage
/// sheet flag. Reads nothing from the model, so it has nothing to refresh; every topic is collapsed each
/// time the page is built. Main thread only.
class LearnView final : public QWidget
{
    Q_OBJECT
public:
    LearnView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent = nullptr);

    /// The section headers, in order.
    [[nodiscard]] QList<QLabel *> sectionHeaders() const { return m_sectionHeaders; }
    /// The topic rows of every section, in order.
    [[nodiscard]] QList<LearnRow *> rows() const { return m_rows; }
    [[nodiscard]] QAbstractButton *coverageRow() const { return m_coverageRow; }

private:
    void addSection(QLayout *list, const QString &title);

    QList<QLabel *> m_sectionHeaders;
    QList<LearnRow *> m_rows;
    RowButton *m_coverageRow = nullptr;
};
