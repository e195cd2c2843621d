#pragma once

#include <QString>

#include <memory>

class TestDaemon;

/// An X display of the test's own (Xvfb), ended with the object. It takes the first display number free
/// and listens on the abstract socket of that number only: it leaves no socket, lock or other file behind,
/// in /tmp or elsewhere, however it ends.
class PrivateXDisplay final
{
public:
    /// Starts the server with one screen of `screen` ("1600x1200x24") and waits until it takes
    /// connections; `name` is empty when it could not be started (the reason is then logged).
    explicit PrivateXDisplay(const QString &screen);
    ~PrivateXDisplay();
    PrivateXDisplay(const PrivateXDisplay &) = delete;
    PrivateXDisplay &operator=(const PrivateXDisplay &) = delete;

    /// The display's name, for DISPLAY (":3").
    [[nodiscard]] QString name() const { return m_name; }

private:
    std::unique_ptr<TestDaemon> m_server;
    QString m_name;
};
