#pragma once

#include "core/Records.h"

#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RawDetailRow;

/// One line of a grant's raw record: a column name and its text.
struct RawLine
{
    QString label;
    QString value;
    friend bool operator==(const RawLine &, const RawLine &) = default;
};

/// The lines of a grant's raw record: "source", "service", "client", "client_type" (decimal, or empty),
/// "identity_kind", "app_path" (or empty), "automation_target" (only with a target: its best
/// identifier), then every key of `Grant::raw` in the code-point order of the keys. A raw key named like
/// a fixed line is listed again.
[[nodiscard]] QList<RawLine> rawLines(const Grant &grant);

/// The collapsible "Raw" section at the end of the grant detail: the record as it was read, one
/// `RawDetailRow` a line, in an area that scrolls once the lines need more than 180 points of height.
/// Collapsed at first; only the user opens and closes it, and it stays as the user left it while it shows
/// other grants. Reads nothing but the grant it is given.
class RawGrantDetails final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maximumAreaHeight = 180;

    explicit RawGrantDetails(const Grant &grant, QWidget *parent = nullptr);

    /// Shows another grant's lines in place (or the same grant's, which changes nothing).
    void setGrant(const Grant &grant);

    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    /// The "Raw" title that opens and closes the section.
    [[nodiscard]] QToolButton *disclosure() const { return m_disclosure; }
    [[nodiscard]] QScrollArea *area() const { return m_area; }
    [[nodiscard]] QList<RawDetailRow *> rows() const { return m_rows; }

private:
    void setExpanded(bool expanded);

    QToolButton *m_disclosure = nullptr;
    QScrollArea *m_area = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QList<RawDetailRow *> m_rows;
    QList<RawLine> m_shown;
    bool m_expanded = false;
};

class SelectableElidedLine;
class RawLabel;

/// One line of the raw record: the column name in a 128-point column (wrapping inside it), then the
/// value on one line, shortened in the middle, selectable and copied whole; an empty value reads "-".
/// Both in the monospaced caption font, on one baseline.
class RawDetailRow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int labelWidth = 128;

    explicit RawDetailRow(const RawLine &line, QWidget *parent = nullptr);
    void setLine(const RawLine &line);

    [[nodiscard]] QString label() const;
    [[nodiscard]] SelectableElidedLine *value() const { return m_value; }
    [[nodiscard]] QWidget *labelWidget() const;

private:
    RawLabel *m_label = nullptr;
    SelectableElidedLine *m_value = nullptr;
};
