#include "views/browse/AppSignatureRow.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/Symbols.h"
#include "views/identity/SignatureTexts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 10;
constexpr int spacing = 8;
constexpr int textSpacing = 1;
constexpr int symbolFrameWidth = 18;
constexpr int symbolSize = 15;
constexpr int textMinimumHeight = 34;
constexpr int trailingSpace = 8;
constexpr qreal cornerRadius = 8;
constexpr qreal quietPanel = 0.06;
constexpr qreal warningPanel = 0.1;

using Trust = CodeSignature::Trust;
using CheckFailure = CodeSignature::CheckFailure;

} // namespace

AppSignatureRow::AppSignatureRow(AppModel &model, const QString &path, QWidget *parent)
    : QWidget(parent), m_model(model), m_path(path), m_look(look(std::nullopt))
{
    m_symbol = new SymbolView(QString(), QColor(), symbolSize, this);
    m_symbol->setFixedWidth(symbolFrameWidth);
    m_title = plainLabel({}, TextStyle::Subheadline, QFont::Medium, StyleColor::Secondary, this);
    m_subtitle = new ElidedLabel({}, Qt::ElideRight, this);
    m_subtitle->setMaximumLineCount(2);
    m_subtitle->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_subtitle, StyleColor::Secondary);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    auto *textBox = new QWidget(this);
    textBox->setLayout(texts);
    textBox->setMinimumHeight(textMinimumHeight);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(textBox, 1);
    row->addSpacing(trailingSpace);

    refresh();
}

void AppSignatureRow::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    refresh();
    if (isVisible())
        requestCheck();
}

void AppSignatureRow::refresh()
{
    const std::optional<CodeSignature> signature = m_model.signature(m_path);
    if (m_hasShown && signature == m_shown)
        return;
    m_hasShown = true;
    m_shown = signature;
    m_look = look(signature);
    m_symbol->setName(m_look.symbol);
    m_symbol->setColor(Style::color(m_look.color));
    setTextColor(m_title, titleColor(m_look, QGuiApplication::palette()));
    const QString titleText = title(signature);
    const std::optional<QString> subtitleText = subtitle(signature);
    m_title->setText(titleText);
    m_subtitle->setText(subtitleText.value_or(tr("Reading the app's signing identity")));
    Accessibility::setElement(this, tr("App identity"),
                              subtitleText ? titleText + u", "_s + *subtitleText : titleText);
    update();
}

QString AppSignatureRow::title(const std::optional<CodeSignature> &signature)
{
    if (!signature)
        return u"Checking developer…"_s;
    switch (signature->trust) {
    case Trust::apple:
        return u"Apple"_s;
    case Trust::developerID:
        return InvisibleCharacters::escaped(signature->signer.value_or(u"Identified developer"_s));
    case Trust::appStore:
        return u"Mac App Store"_s;
    case Trust::testFlight:
        return u"TestFlight Beta"_s;
    case Trust::otherSigned:
        return InvisibleCharacters::escaped(signature->signer.value_or(u"Signed"_s));
    case Trust::unsigned_:
        return u"Unsigned"_s;
    case Trust::invalid:
        return u"Signature issue"_s;
    case Trust::unreadable:
        break;
    }
    if (signature->checkFailure == CheckFailure::notFound)
        return u"App not found"_s;
    if (signature->checkFailure == CheckFailure::couldNotOpen)
        return u"Couldn't inspect app"_s;
    return u"Couldn't check"_s;
}

std::optional<QString> AppSignatureRow::subtitle(const std::optional<CodeSignature> &signature)
{
    if (!signature)
        return std::nullopt;
    switch (signature->trust) {
    case Trust::apple:
        return u"Apple system software"_s;
    case Trust::developerID:
        return u"Identified developer (Developer ID)"_s;
    case Trust::appStore:
        return u"Distributed through the Mac App Store"_s;
    case Trust::testFlight:
        return u"Distributed through Apple's TestFlight beta service"_s;
    case Trust::otherSigned:
        return u"Signed, but not a recognized distribution certificate"_s;
    case Trust::unsigned_:
        return u"The developer can't be identified. Be cautious about granting powerful access."_s;
    case Trust::invalid:
        return u"macOS found a signature but couldn't verify it. The app may be damaged, changed, or signed "
               "incorrectly."_s;
    case Trust::unreadable:
        break;
    }
    return checkFailureText(signature->checkFailure);
}

AppSignatureRow::Look AppSignatureRow::look(const std::optional<CodeSignature> &signature)
{
    if (!signature)
        return {u"hourglass"_s, StyleColor::Secondary, StyleColor::Secondary, quietPanel};
    switch (signature->trust) {
    case Trust::apple:
    case Trust::appStore:
        return {u"checkmark.seal.fill"_s, StyleColor::Secondary, StyleColor::Secondary, quietPanel};
    case Trust::developerID:
    case Trust::testFlight:
        return {u"checkmark.seal.fill"_s, StyleColor::Green, StyleColor::Secondary, quietPanel};
    case Trust::otherSigned:
        return {u"seal"_s, StyleColor::Secondary, StyleColor::Secondary, quietPanel};
    case Trust::unsigned_:
        return {u"exclamationmark.triangle.fill"_s, StyleColor::Orange, StyleColor::Orange, warningPanel};
    case Trust::invalid:
        return {u"xmark.seal.fill"_s, StyleColor::Red, StyleColor::Red, warningPanel};
    case Trust::unreadable:
        break;
    }
    return {u"questionmark.circle"_s, StyleColor::Secondary, StyleColor::Secondary, quietPanel};
}

QColor AppSignatureRow::titleColor(const Look &look, const QPalette &palette)
{
    const QColor panel = Style::withOpacity(Style::color(look.panelColor, palette), look.panelOpacity);
    return Style::readableOn(Style::textColor(look.color, palette),
                             Style::composited(panel, Style::color(StyleColor::WindowBackground, palette)));
}

QColor AppSignatureRow::panelColor() const
{
    return Style::withOpacity(Style::color(m_look.panelColor, palette()), m_look.panelOpacity);
}

void AppSignatureRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(panel, panelColor());
}

void AppSignatureRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestCheck();
}

void AppSignatureRow::requestCheck()
{
    // On the next turn: asking starts background work and is no part of showing the row.
    QTimer::singleShot(0, this, [this, path = m_path] {
        if (path == m_path)
            m_model.loadSignature(path);
    });
}
