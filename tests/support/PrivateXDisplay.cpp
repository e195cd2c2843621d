#include "PrivateXDisplay.h"

#include "TestDaemon.h"

using namespace Qt::StringLiterals;

PrivateXDisplay::PrivateXDisplay(const QString &screen)
    // -displayfd has the server pick a free number and write it once it takes connections, with no lock
    // file (it finds a number in use by its socket); without the named socket in /tmp/.X11-unix, the
    // clients of this system reach it through the abstract one.
    : m_server(std::make_unique<TestDaemon>(u"Xvfb"_s, QStringList{u"-displayfd"_s, u"1"_s, u"-nolisten"_s,
                                                                   u"unix"_s, u"-nolisten"_s, u"tcp"_s,
                                                                   u"-screen"_s, u"0"_s, screen}))
{
    const QString number = m_server->readyLine();
    if (number.isEmpty())
        qWarning("Xvfb did not start: %s", m_server->errorOutput().constData());
    else
        m_name = u':' + number;
}

PrivateXDisplay::~PrivateXDisplay() = default;
