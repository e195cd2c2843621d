#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

class QLabel;
class SymbolView;

/// The header of a collapsible section of the App Identity page: a chevron (down while the section is
/// open, right while it is closed), the title and an optional detail line under it, on a lightly tinted
/// rounded ground that spans the page's width. A click anywhere on the ground, the blank part included,
/// runs the host's toggle once; the header never changes its own state. `topSpacing` is blank room above
/// the ground, which takes no clicks. Assistive technology reads the host's label for it. The texts are
/// shown as given. Main thread only.
class IdentityDisclosureLabel final : public QAbstractButton
{
    Q_OBJECT
public:
    IdentityDisclosureLabel(const QString &title, const std::optional<QString> &detail, bool isExpanded,
                            const QString &accessibilityLabel, int topSpacing, std::function<void()> toggle,
                            QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    void setAccessibilityLabel(const QString &label);
    [[nodiscard]] int topSpacing() const { return m_topSpacing; }
    void setTopSpacing(int spacing);
    /// The chevron's symbol name.
    [[nodiscard]] QString chevron() const;
    /// The clickable ground, below the top spacing.
    [[nodiscard]] QRect groundRect() const;
    /// Blank room above and below the texts inside the ground: 7 points, 6 with a detail line.
    [[nodiscard]] int verticalPadding() const;

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &position) const override;

private:
    void updateMargins();

    bool m_isExpanded = false;
    int m_topSpacing = 0;
    SymbolView *m_chevron = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
};
