#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

/// How a demo app is signed: one of each trust level the signature classification tells apart, and the
/// faults it must recognise.
enum class DemoSigning {
    Apple,       ///< Apple's own software-signing chain
    DeveloperID, ///< "Developer ID Application: <vendor> (<team>)"
    AppStore,    ///< the Mac App Store's leaf
    TestFlight,  ///< "TestFlight Beta Distribution"
    Other,       ///< a chain under a root that is not the anchor
    Unsigned,
    AdHoc,  ///< a valid signature without certificates
    Broken, ///< a Developer ID signature over code changed afterwards
};

/// Signs the demo apps' main executables with certificate chains under a test root made for this run
/// (its keys are the only part of the demo root that differs between runs).
class DemoSigner final
{
public:
    DemoSigner();
    ~DemoSigner();
    DemoSigner(const DemoSigner &) = delete;
    DemoSigner &operator=(const DemoSigner &) = delete;

    /// SHA-256 fingerprint (lowercase hexadecimal) of the test root that stands for Apple's roots.
    [[nodiscard]] QString anchorFingerprint() const;

    /// A small unsigned Mach-O executable; `universal` gives an arm64 + x86_64 file.
    [[nodiscard]] QByteArray executable(bool universal) const;

    /// Signs the main executable of the bundle at `localBundlePath`, the file Contents/MacOS/`executable`
    /// that Contents/Info.plist names (the Info.plist is bound into the signature). `vendor` is the
    /// signer's name and `team` its team identifier where the kind has them.
    void signBundle(const QString &localBundlePath, const QString &executable, const QString &identifier,
                    DemoSigning signing, const QString &vendor, const QString &team) const;

private:
    struct Authority;
    std::unique_ptr<Authority> m_authority;
};
