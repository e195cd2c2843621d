#pragma once

#include <functional>

/// The display accommodations the user has chosen for every app: increased contrast and reduced motion.
class AccessibilityDisplay
{
public:
    virtual ~AccessibilityDisplay() = default;

    [[nodiscard]] virtual bool shouldIncreaseContrast() const = 0;
    [[nodiscard]] virtual bool shouldReduceMotion() const = 0;
    /// `handler` runs on the main thread after either setting has changed; it replaces any earlier one.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

/// Where the desktop publishes no such settings: standard contrast, motion on, and they never change.
class StandardAccessibilityDisplay final : public AccessibilityDisplay
{
public:
    [[nodiscard]] bool shouldIncreaseContrast() const override { return false; }
    [[nodiscard]] bool shouldReduceMotion() const override { return false; }
    void setChangeHandler(std::function<void()>) override {}
};
