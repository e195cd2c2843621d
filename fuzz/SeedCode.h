#pragma once

// The code that the code-signature seeds sign and that the requirement target judges, made the same
// way in both, so that a requirement naming the seeds' identifier, team or cdhash names that code.

#include "MachOSigner.h"
#include "TestSigningAuthority.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace SeedCode {

inline const QString identifier = QStringLiteral("com.example.seed");
inline const QString team = QStringLiteral("TEAM123456");

/// Small code, so that the fuzzer spends its time on the structures, not on hashing.
inline QByteArray unsignedExecutable(MachOSigner::Architecture architecture)
{
    return MachOSigner::executable(architecture, QByteArray(600, 'c'));
}

/// The seeds' signing options: ad hoc without `identity`, else with the seeds' team.
inline MachOSigner::Options options(std::optional<SigningIdentity> identity = std::nullopt)
{
    MachOSigner::Options options;
    options.identifier = identifier;
    if (identity) {
        options.teamIdentifier = team;
        options.identity = std::move(identity);
    }
    return options;
}

/// The Developer ID identity of the seeds.
inline SigningIdentity developerId(const TestSigningAuthority &authority)
{
    return authority.developerId(QStringLiteral("Seed"), team);
}

} // namespace SeedCode
