#pragma once

#include "core/ExtensionScanner.h"

#include <QWidget>

class CapsuleLabel;
class ElidedLabel;
class QLabel;
class SymbolView;

/// One extension an app brings, in its detail: the symbol of its kind, the kind's label, the
/// extension's bundle identifier (shortened in the middle when it does not fit) and an "Enabled" or
/// "Disabled" pill. Read-only: no action, menu or hover help; assistive technology reads its texts one
/// by one.
class AppExtensionRow final : public QWidget
{
    Q_OBJECT
public:
    explicit AppExtensionRow(const InstalledExtension &extension, QWidget *parent = nullptr);

    /// Shows another extension, or the same one again; changes only what differs.
    void setExtension(const InstalledExtension &extension);
    [[nodiscard]] const InstalledExtension &extension() const { return m_extension; }

    [[nodiscard]] SymbolView *symbol() const { return m_symbol; }
    [[nodiscard]] QLabel *kindLabel() const { return m_kind; }
    [[nodiscard]] ElidedLabel *bundleIdentifierLabel() const { return m_bundleID; }
    [[nodiscard]] CapsuleLabel *statePill() const { return m_state; }

private:
    InstalledExtension m_extension;
    SymbolView *m_symbol = nullptr;
    QLabel *m_kind = nullptr;
    ElidedLabel *m_bundleID = nullptr;
    CapsuleLabel *m_state = nullptr;
};
