#pragma once

#include "views/components/Style.h"

#include <QAbstractButton>

/// A button in the link style: its title in the accent colour, without a border, optionally led by a
/// symbol and followed by a small chevron. The title is shown as it is (never rich text); the symbols
/// are decorative, so assistive technology reads the title alone.
class LinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        QString symbol;       ///< leading system symbol; empty: none
        bool chevron = false; ///< a trailing "chevron.right" in caption 2 at half opacity
        TextStyle textStyle = TextStyle::Body;
    };

    explicit LinkButton(const QString &title, QWidget *parent = nullptr);
    LinkButton(const QString &title, const Look &look, QWidget *parent = nullptr);

    [[nodiscard]] const Look &look() const { return m_look; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
