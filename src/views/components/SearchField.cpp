#include "views/components/SearchField.h"

#include "views/components/Accessibility.h"
#include "views/components/FocusRing.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 6;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 6;
constexpr qreal cornerRadius = 8;
constexpr qreal fillOpacity = 0.6;
constexpr int symbolSize = 14;

/// Empties its field on Escape while the field holds text.
class EscapeClearsText final : public QObject
{
public:
    EscapeClearsText(QLineEdit *edit, std::function<void()> cleared)
        : QObject(edit), m_edit(edit), m_cleared(std::move(cleared))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool keys = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
        if (watched != m_edit || !keys || m_edit->text().isEmpty())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // Taken at the shortcut stage too, so that no shortcut, popover or sheet closes on it first.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            m_edit->clear();
            m_cleared();
        }
        return true;
    }

private:
    QLineEdit *m_edit;
    std::function<void()> m_cleared;
};

} // namespace

SearchField::SearchField(const QString &placeholder, QWidget *parent)
    : QFrame(parent), m_placeholder(placeholder)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Style::font(TextStyle::Body));

    auto *magnifier =
        new SymbolView(u"magnifyingglass"_s, Style::color(StyleColor::Secondary), symbolSize, this);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setClearButtonEnabled(false);
    // The frame draws the background; the field itself is see-through.
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(editPalette);
    m_edit->setAutoFillBackground(false);
    // The field stands for its editor, so the keyboard's focus ring goes round the whole field.
    setFocusProxy(m_edit);
    setProperty(FocusRing::aroundProxyProperty, true);
    setProperty(FocusRing::radiusProperty, cornerRadius);

    m_clear = new QToolButton(this);
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setIcon(QIcon(Symbols::pixmap(u"xmark.circle.fill"_s, symbolSize,
                                           Style::color(StyleColor::Secondary), devicePixelRatioF())));
    m_clear->setIconSize(QSize(symbolSize, symbolSize));
    m_clear->setStyleSheet(u"QToolButton { border: none; padding: 0px; background: transparent; }"_s);
    m_clear->setAccessibleName(tr("Clear search"));
    Accessibility::setHint(m_clear, tr("Clears %1").arg(placeholder.toLower()));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(magnifier, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        updateClearButton();
        Q_EMIT textEdited(text);
    });
    connect(m_clear, &QToolButton::clicked, this, &SearchField::onClear);
    clearTextOnEscape(m_edit, [this] { onClear(); });
    updateClearButton();
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString &text)
{
    if (m_edit->text() == text)
        return;
    m_edit->setText(text);
    updateClearButton();
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the edge: half of it falls outside the fill, as on the platform.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);
    painter.fillPath(path,
                     Style::withOpacity(Style::color(StyleColor::TextBackground, palette()), fillOpacity));
    painter.setPen(QPen(Style::color(StyleColor::Separator, palette()), 1));
    painter.drawPath(path);
}

void SearchField::clearTextOnEscape(QLineEdit *edit, std::function<void()> cleared)
{
    new EscapeClearsText(edit, std::move(cleared));
}

void SearchField::onClear()
{
    m_edit->clear();
    updateClearButton();
    Q_EMIT textEdited(QString());
}

void SearchField::updateClearButton()
{
    m_clear->setVisible(!m_edit->text().isEmpty());
}
