#pragma once

#include "core/CodeSignature.h"
#include "views/components/Refreshable.h"
#include "views/components/Style.h"

#include <QWidget>

#include <optional>

class AppModel;
class ElidedLabel;
class QLabel;
class SymbolView;

/// Who signed an app, inside its detail: the state of the app's code signature as a symbol, a title and
/// a subtitle on a tinted rounded panel. Until the model knows a signature for the path the row waits
/// ("Checking developer…"); when it is shown, and whenever its path changes, it asks the model to check
/// that path (`AppModel::loadSignature`, which does nothing when a result is known or a check runs), and
/// a refresh shows the result once the model has published it.
///
/// One accessibility element: label "App identity", value the title and the subtitle joined by ", "
/// (only the title while waiting). No button, no hover help. The check is asked for on the next turn of
/// the event loop, never inside a refresh.
class AppSignatureRow final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    /// How a state looks: its symbol, the colour of the symbol and the title, and the panel's fill.
    struct Look
    {
        QString symbol;
        StyleColor color;
        StyleColor panelColor;
        qreal panelOpacity;
        friend bool operator==(const Look &, const Look &) = default;
    };

    AppSignatureRow(AppModel &model, const QString &path, QWidget *parent = nullptr);

    [[nodiscard]] QString path() const { return m_path; }
    /// Shows another app's signature; asks for a check of the new path.
    void setPath(const QString &path);
    void refresh() override;

    /// The texts and look of a signature, or of the waiting state (none).
    [[nodiscard]] static QString title(const std::optional<CodeSignature> &signature);
    /// None only while waiting.
    [[nodiscard]] static std::optional<QString> subtitle(const std::optional<CodeSignature> &signature);
    [[nodiscard]] static Look look(const std::optional<CodeSignature> &signature);
    /// The title's colour: the look's colour in the shade that reads on the row's panel.
    [[nodiscard]] static QColor titleColor(const Look &look, const QPalette &palette);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] ElidedLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] SymbolView *symbol() const { return m_symbol; }
    [[nodiscard]] QColor panelColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void requestCheck();

    AppModel &m_model;
    QString m_path;
    std::optional<CodeSignature> m_shown;
    bool m_hasShown = false;
    Look m_look;
    SymbolView *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
};
