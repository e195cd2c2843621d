/*
 * Exercises SignatureChecker::check against a fake code-signing platform and a fixture file tree.
 * It pins how requirement results and certificate names map to a trust level and a signer. It also
 * pins how the identity fingerprint is formed: from team and identifier, from the leaf
 * certificate, or from the bundle's executable. Each test builds an app under FixtureRoot, sets
 * the signature FakeCodeSigning should report, then inspects the returned CodeSignature. Further
 * tests cover paths that cannot be opened, executables that must not be hashed, and the chunked
 * sha256 reader, driven through a scripted QIODevice.
 */
#include "core/SignatureChecker.h"

#include "FakeCodeSigning.h"
#include "FixtureRoot.h"
#include "platform/MachOFile.h"


#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Registered so these types can serve as QTest data columns, which carry their values through
// QVariant.
Q_DECLARE_METATYPE(FakeSignature)
Q_DECLARE_METATYPE(CodeSignature::Trust)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Trust = CodeSignature::Trust;

const QString appPath = u"/Applications/Sample.app"_s;
// Fixed executable contents, so rows without a signing identity can predict the executable
// fingerprint through sha256Hex.
const QByteArray executable = "\xcf\xfa\xed\xfe sample executable";
// Leaf certificate bytes given to every signedBy fake; fingerprints without a team hash these
// bytes.
const QByteArray leafDer = "leaf DER bytes";

// The four requirement texts as strings, matching both what FakeCodeSigning records as tested and
// what a fake's satisfied set names.
const QString apple = SignatureChecker::appleRequirement.toString();
const QString generic = SignatureChecker::appleGenericRequirement.toString();
const QString developerID = SignatureChecker::developerIDRequirement.toString();
const QString macAppStore = SignatureChecker::macAppStoreRequirement.toString();

QString sha256Hex(const QByteArray &data)
{
    // QByteArray::toHex gives two lowercase digits per byte, so a SHA-256 digest becomes 64
    // characters, the form fingerprintForms checks.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString executableFingerprint()
{
    // Expected fingerprint when no signing identity is found: the prefix followed by the digest of
    // the fixture executable.
    return u"executable:"_s + sha256Hex(executable);
}

// A signed fake with a fixed team and identifier, so every signed classification row expects
// teamFingerprint and only the common name and the satisfied requirements vary.
FakeSignature signedWith(const std::optional<QString> &commonName, const QSet<QString> &satisfied)
{
    return FakeSignature::signedBy(commonName, u"TEAM123456"_s, u"com.example.sample"_s, satisfied, leafDer);
}

// Fake whose validity check returns the given status, with everything else left at its defaults.
FakeSignature withValidity(CodeSigning::Status status)
{
    FakeSignature signature;
    signature.validity = status;
    return signature;
}

// Fake whose signing information carries the given certificate list together with the fixed team
// and identifier.
FakeSignature withCertificates(std::optional<QList<std::shared_ptr<const CodeSigning::Certificate>>> certificates)
{
    FakeSignature signature;
    signature.information = CodeSigning::SigningInformation{std::move(certificates), u"TEAM123456"_s,
                                                            u"com.example.sample"_s};
    return signature;
}

// Must match the team and identifier passed in signedWith; every row with a signing identity
// expects this value.
const QString teamFingerprint = u"team:TEAM123456|identifier:com.example.sample"_s;

} // namespace

class tst_SignatureChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classification_data();
    void classification();
    void allThreeRequirementsAreEvaluated();
    void requirementThatDoesNotCompile_data();
    void requirementThatDoesNotCompile();
    void fingerprintForms_data();
    void fingerprintForms();
    void nothingAtThePath();
    void platformCannotOpen_data();
    void platformCannotOpen();
    void executableThatCannotBeHashed_data();
    void executableThatCannotBeHashed();
    void executableOfOneChunk();
    void changedExecutableChangesFingerprint();
    void digestReadsInChunksUntilEmpty();
    void digestFailsOnReadError();
};

// Each row gives the fake signature, the expected trust, the signer (an invalid QVariant means no
// signer) and the fingerprint. The developer ID rows show how the signer is built: the first 26
// characters are dropped without being compared, then the name is cut at its last parenthesis. A
// name of 26 characters or fewer, or no name, still yields a present but empty signer.
void tst_SignatureChecker::classification_data()
{
    QTest::addColumn<FakeSignature>("platform");
    QTest::addColumn<Trust>("trust");
    QTest::addColumn<QVariant>("signer");
    QTest::addColumn<QString>("fingerprint");

    const QString devIDName = u"Developer ID Application: Jane Doe (ABCDE12345)"_s;
    // A satisfied Apple requirement decides on its own: the signer is Apple whatever the common
    // name or the other satisfied requirements say.
    QTest::addRow("apple") << signedWith(u"Software Signing"_s, {apple, generic}) << Trust::apple
                           << QVariant(u"Apple"_s) << teamFingerprint;
    QTest::addRow("apple whatever its name") << signedWith(devIDName, {apple, generic, developerID, macAppStore})
                                             << Trust::apple << QVariant(u"Apple"_s) << teamFingerprint;
    QTest::addRow("developer ID") << signedWith(devIDName, {generic, developerID}) << Trust::developerID
                                  << QVariant(u"Jane Doe"_s) << teamFingerprint;
    QTest::addRow("developer ID cut at the last parenthesis")
        << signedWith(u"Developer ID Application: Foo (Labs) Ltd (ABCDE12345)"_s, {generic, developerID})
        << Trust::developerID << QVariant(u"Foo (Labs) Ltd"_s) << teamFingerprint;
    QTest::addRow("developer ID without parenthesis")
        << signedWith(u"Developer ID Application: Jane"_s, {generic, developerID}) << Trust::developerID
        << QVariant(u"Jane"_s) << teamFingerprint;
    QTest::addRow("developer ID prefix not compared")
        << signedWith(u"Developer ID Application- Mallory (X)"_s, {generic, developerID}) << Trust::developerID
        << QVariant(u"Mallory"_s) << teamFingerprint;
    QTest::addRow("developer ID of exactly 26 characters")
        << signedWith(u"Developer ID Application: "_s, {generic, developerID}) << Trust::developerID
        << QVariant(u""_s) << teamFingerprint;
    QTest::addRow("developer ID shorter than 26 characters")
        << signedWith(u"Developer ID"_s, {generic, developerID}) << Trust::developerID << QVariant(u""_s)
        << teamFingerprint;
    QTest::addRow("developer ID without common name")
        << signedWith(std::nullopt, {generic, developerID}) << Trust::developerID << QVariant(u""_s)
        << teamFingerprint;
    // When Developer ID and Mac App Store are both satisfied, the next row shows that App Store
    // wins.
    QTest::addRow("app store") << signedWith(u"Apple Mac OS Application Signing"_s, {generic, macAppStore})
                               << Trust::appStore << QVariant(u"Mac App Store"_s) << teamFingerprint;
    QTest::addRow("app store beats developer ID") << signedWith(devIDName, {generic, developerID, macAppStore})
                                                  << Trust::appStore << QVariant(u"Mac App Store"_s)
                                                  << teamFingerprint;
    // TestFlight needs the exact name, compared case-sensitively, plus the generic requirement; if
    // either is missing, the result is otherSigned and the full name is kept.
    QTest::addRow("testflight") << signedWith(u"TestFlight Beta Distribution"_s, {generic}) << Trust::testFlight
                                << QVariant(u"TestFlight Beta"_s) << teamFingerprint;
    QTest::addRow("testflight name without generic anchor")
        << signedWith(u"TestFlight Beta Distribution"_s, {}) << Trust::otherSigned
        << QVariant(u"TestFlight Beta Distribution"_s) << teamFingerprint;
    QTest::addRow("testflight name in other case")
        << signedWith(u"testflight beta distribution"_s, {generic}) << Trust::otherSigned
        << QVariant(u"testflight beta distribution"_s) << teamFingerprint;
    // Other signers keep the common name up to its last parenthesis, so "Acme (Europe) (Q1W2E3)"
    // gives "Acme (Europe)"; an empty or absent name gives no signer.
    QTest::addRow("other signed") << signedWith(u"Apple Development: Jane Doe (XYZ987)"_s, {generic})
                                  << Trust::otherSigned << QVariant(u"Apple Development: Jane Doe"_s)
                                  << teamFingerprint;
    QTest::addRow("other signed cut at the last parenthesis")
        << signedWith(u"Acme (Europe) (Q1W2E3)"_s, {}) << Trust::otherSigned << QVariant(u"Acme (Europe)"_s)
        << teamFingerprint;
    QTest::addRow("other signed with empty common name")
        << signedWith(u""_s, {}) << Trust::otherSigned << QVariant() << teamFingerprint;
    QTest::addRow("other signed without common name")
        << signedWith(std::nullopt, {}) << Trust::otherSigned << QVariant() << teamFingerprint;
    // From here on no signing identity is found, so no signer is reported and the fingerprint
    // falls back to the executable digest.
    QTest::addRow("no signature") << FakeSignature::unsignedCode() << Trust::unsigned_ << QVariant()
                                  << executableFingerprint();
    QTest::addRow("broken signature") << withValidity(-67061) << Trust::invalid << QVariant()
                                      << executableFingerprint();
    QTest::addRow("other validity failure") << withValidity(-1) << Trust::invalid << QVariant()
                                            << executableFingerprint();
    // An empty certificate list and an absent list both count as unsigned, not invalid.
    QTest::addRow("ad-hoc: empty certificate list")
        << withCertificates(QList<std::shared_ptr<const CodeSigning::Certificate>>{}) << Trust::unsigned_
        << QVariant() << executableFingerprint();
    QTest::addRow("no certificate list") << withCertificates(std::nullopt) << Trust::unsigned_ << QVariant()
                                         << executableFingerprint();
    // A failing signing-information call makes the code unsigned, even though a name and a
    // satisfied requirement are present.
    FakeSignature noInformation = signedWith(u"Jane"_s, {generic});
    noInformation.informationStatus = -67054;
    QTest::addRow("signing information fails") << noInformation << Trust::unsigned_ << QVariant()
                                               << executableFingerprint();
    // A default-constructed fake also classifies as unsigned.
    FakeSignature noDictionary;
    QTest::addRow("no signing information") << noDictionary << Trust::unsigned_ << QVariant()
                                            << executableFingerprint();
}

// Runs one classification row and checks every field of the result, plus the two derived
// predicates.
void tst_SignatureChecker::classification()
{
    QFETCH(FakeSignature, platform);
    QFETCH(Trust, trust);
    QFETCH(QVariant, signer);
    QFETCH(QString, fingerprint);

    FixtureRoot fixture;
    // The empty map leaves the Info.plist at its defaults; passing the executable contents makes
    // the executable fingerprint predictable.
    fixture.makeApp(appPath, u"com.example.sample"_s, {}, executable);
    FakeCodeSigning signing;
    signing.fallback = platform;

    const CodeSignature result = SignatureChecker::check(fixture.root(), signing, appPath);
    // Compared through toString so that a mismatch prints readable trust names.
    QCOMPARE(CodeSignature::toString(result.trust), CodeSignature::toString(trust));
    QCOMPARE(result.signer.has_value(), signer.isValid());
    if (signer.isValid())
        QCOMPARE(*result.signer, signer.toString());
    // Every row expects a fingerprint, taken either from the signing identity or from the
    // executable.
    QCOMPARE(result.identityFingerprint, std::optional(fingerprint));
    // None of these rows fails to check, so both failure fields must stay empty.
    QCOMPARE(result.checkFailure, std::nullopt);
    QCOMPARE(result.checkFailureDetail, std::nullopt);
    // Trust is ordered: apple through testFlight count as trustworthy and later levels do not. In
    // these rows canBeRecognized holds exactly when the result is not trustworthy.
    QCOMPARE(result.isTrustworthy(), trust <= Trust::testFlight);
    QCOMPARE(result.canBeRecognized(), trust > Trust::testFlight);
}

void tst_SignatureChecker::allThreeRequirementsAreEvaluated()
{
    FixtureRoot fixture;
    fixture.makeApp(appPath, u"com.example.sample"_s);
    FakeCodeSigning signing;
    // Apple is not satisfied here and App Store wins, yet the recorded list shows that all four
    // requirements were tested, in the order apple, generic, Developer ID, Mac App Store.
    signing.fallback = signedWith(u"Developer ID Application: Jane (T)"_s, {generic, developerID, macAppStore});

    QCOMPARE(SignatureChecker::check(fixture.root(), signing, appPath).trust, Trust::appStore);
    QCOMPARE(signing.testedRequirements(), (QStringList{apple, generic, developerID, macAppStore}));
}

void tst_SignatureChecker::requirementThatDoesNotCompile_data()
{
    // Each row makes one requirement fail to compile with a non-zero status, with or without
    // returning an object, and states the trust that results.
    QTest::addColumn<QString>("requirement");
    QTest::addColumn<bool>("withObject");
    QTest::addColumn<Trust>("trust");

    // The Apple requirement counts whenever an object comes back; the others need status 0 as well.
    QTest::addRow("apple with status but object") << apple << true << Trust::apple;
    // Without an object the Apple requirement is not counted, so the remaining satisfied
    // requirements give Developer ID.
    QTest::addRow("apple without object") << apple << false << Trust::developerID;
    // Losing Developer ID leaves only generic, and the name is not the TestFlight one, so the
    // result is otherSigned.
    QTest::addRow("developer ID with status") << developerID << true << Trust::otherSigned;
    QTest::addRow("app store without object") << macAppStore << false << Trust::developerID;
    // A failed generic requirement does not block the Developer ID classification.
    QTest::addRow("generic with status") << generic << true << Trust::developerID;
}

void tst_SignatureChecker::requirementThatDoesNotCompile()
{
    QFETCH(QString, requirement);
    QFETCH(bool, withObject);
    QFETCH(Trust, trust);

    FixtureRoot fixture;
    fixture.makeApp(appPath, u"com.example.sample"_s);
    FakeCodeSigning signing;
    // Apple starts in the satisfied set and is removed unless it is the requirement under test;
    // App Store is added only for its own row, so the compile failure alone decides each outcome.
    signing.fallback = signedWith(u"Developer ID Application: Jane (T)"_s, {apple, generic, developerID});
    if (requirement == macAppStore)
        signing.fallback.satisfied.insert(macAppStore);
    if (requirement != apple)
        signing.fallback.satisfied.remove(apple);
    // Every row gets the failing compile status; compileWithoutObject additionally withholds the
    // returned object.
    signing.compileStatus.insert(requirement, -67052);
    if (!withObject)
        signing.compileWithoutObject.insert(requirement);

    QCOMPARE(CodeSignature::toString(SignatureChecker::check(fixture.root(), signing, appPath).trust),
             CodeSignature::toString(trust));
}

void tst_SignatureChecker::fingerprintForms_data()
{
    QTest::addColumn<std::optional<QString>>("team");
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<QString>("fingerprint");

    // Without a team, the digest of the leaf certificate stands in for the team.
    const QString certificate = u"certificate:"_s + sha256Hex(leafDer);
    QTest::addRow("team and identifier") << std::optional(u"TEAM1"_s) << std::optional(u"com.a.one"_s)
                                         << u"team:TEAM1|identifier:com.a.one"_s;
    QTest::addRow("same team, other identifier") << std::optional(u"TEAM1"_s) << std::optional(u"com.a.two"_s)
                                                 << u"team:TEAM1|identifier:com.a.two"_s;
    // Parts are joined with a vertical bar, and a missing identifier drops its part altogether.
    QTest::addRow("team only") << std::optional(u"TEAM1"_s) << std::optional<QString>() << u"team:TEAM1"_s;
    QTest::addRow("certificate and identifier") << std::optional<QString>() << std::optional(u"com.a.one"_s)
                                                << certificate + u"|identifier:com.a.one"_s;
    QTest::addRow("certificate only") << std::optional<QString>() << std::optional<QString>() << certificate;
}

void tst_SignatureChecker::fingerprintForms()
{
    QFETCH(std::optional<QString>, team);
    QFETCH(std::optional<QString>, identifier);
    QFETCH(QString, fingerprint);

    FixtureRoot fixture;
    fixture.makeApp(appPath, u"com.example.sample"_s);
    FakeCodeSigning signing;
    // No requirement is satisfied, so only team and identifier shape the fingerprint.
    signing.fallback = FakeSignature::signedBy(u"Jane"_s, team, identifier, {}, leafDer);

    const CodeSignature result = SignatureChecker::check(fixture.root(), signing, appPath);
    QCOMPARE(result.identityFingerprint, std::optional(fingerprint));
    // Without a team, the 64 characters after the prefix must be lowercase hex digits.
    if (!team) {
        const QString digest = fingerprint.mid(u"certificate:"_s.size(), 64);
        QCOMPARE(digest, digest.toLower());
        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(digest).hasMatch());
    }
}

void tst_SignatureChecker::nothingAtThePath()
{
    FixtureRoot fixture;
    FakeCodeSigning signing;
    // Nothing is written under the fixture root. The result is unreadable with notFound, no
    // detail, and no signer or fingerprint, compared as a whole struct.
    const CodeSignature result = SignatureChecker::check(fixture.root(), signing, u"/Applications/Gone.app"_s);
    const CodeSignature expected{Trust::unreadable, std::nullopt, std::nullopt, CodeSignature::CheckFailure::notFound,
                                 std::nullopt};
    QCOMPARE(result, expected);
    QVERIFY(!result.isTrustworthy());
    QVERIFY(!result.canBeRecognized());
}

void tst_SignatureChecker::platformCannotOpen_data()
{
    QTest::addColumn<FakeSignature>("platform");
    QTest::addColumn<std::optional<QString>>("detail");

    // When opening fails with a status, the detail is the platform's message for that status if
    // one exists, and is empty otherwise.
    FakeSignature refused;
    refused.createStatus = -67068;
    QTest::addRow("status with message") << refused << std::optional(u"The code is not a bundle."_s);
    refused.createStatus = -12345;
    QTest::addRow("status without message") << refused << std::optional<QString>();
    FakeSignature noObject;
    noObject.createsCode = false;
    // A success status that yields no code object is also treated as couldNotOpen, with no detail.
    QTest::addRow("success without object") << noObject << std::optional<QString>();
}

void tst_SignatureChecker::platformCannotOpen()
{
    QFETCH(FakeSignature, platform);
    QFETCH(std::optional<QString>, detail);

    FixtureRoot fixture;
    fixture.makeApp(appPath, u"com.example.sample"_s);
    FakeCodeSigning signing;
    signing.fallback = platform;
    // Only the first status has a message, so the second row exercises a status without one.
    signing.messages.insert(-67068, u"The code is not a bundle."_s);

    // An open failure leaves trust unreadable and sets neither signer nor fingerprint.
    const CodeSignature expected{Trust::unreadable, std::nullopt, std::nullopt,
                                 CodeSignature::CheckFailure::couldNotOpen, detail};
    QCOMPARE(SignatureChecker::check(fixture.root(), signing, appPath), expected);
}

void tst_SignatureChecker::executableThatCannotBeHashed_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<FakeSignature>("platform");

    // Eight bundle layouts, each paired with an unsigned and an invalid signature, the two cases
    // that would otherwise fall back to the executable fingerprint.
    for (const QString &layout : {u"no CFBundleExecutable"_s, u"executable missing"_s, u"executable is a folder"_s,
                                  u"no Info.plist"_s, u"Info.plist is no property list"_s,
                                  u"executable larger than any real one"_s,
                                  u"executable named outside the bundle"_s,
                                  u"executable linked outside the bundle"_s}) {
        QTest::addRow("%s, unsigned", qPrintable(layout)) << layout << FakeSignature::unsignedCode();
        QTest::addRow("%s, invalid", qPrintable(layout)) << layout << withValidity(-67061);
    }
}

void tst_SignatureChecker::executableThatCannotBeHashed()
{
    QFETCH(QString, layout);
    QFETCH(FakeSignature, platform);

    FixtureRoot fixture;
    const QString executablePath = appPath + u"/Contents/MacOS/Sample"_s;
    // Each layout breaks one step of reaching the executable: the Info.plist key, the plist
    // itself, the file, its kind, its size, or staying inside the bundle.
    if (layout == u"no CFBundleExecutable"_s) {
        fixture.makeApp(appPath, u"com.example.sample"_s, {{u"CFBundleExecutable"_s, QVariant()}});
    } else if (layout == u"executable missing"_s) {
        fixture.makeApp(appPath, u"com.example.sample"_s);
        QVERIFY(QFile::remove(fixture.local(executablePath)));
    } else if (layout == u"executable is a folder"_s) {
        fixture.makeApp(appPath, u"com.example.sample"_s);
        QVERIFY(QFile::remove(fixture.local(executablePath)));
        fixture.makeFolder(executablePath);
    } else if (layout == u"executable larger than any real one"_s) {
        // Sparse: it takes no room, and hashing it whole would take minutes.
        fixture.makeApp(appPath, u"com.example.sample"_s);
        QFile file(fixture.local(executablePath));
        // One byte beyond MachOFile::largestExecutableSize, so the size limit alone rejects the
        // file.
        QVERIFY(file.resize(MachOFile::largestExecutableSize + 1));
    } else if (layout == u"executable named outside the bundle"_s) {
        fixture.makeApp(appPath, u"com.example.sample"_s,
                        {{u"CFBundleExecutable"_s, u"../../../../etc/shadow"_s}});
        // A readable file where the name leads: it must not be hashed.
        fixture.writeFile(u"/etc/shadow"_s, "root:secret:19000::::::\n");
    } else if (layout == u"executable linked outside the bundle"_s) {
        fixture.makeApp(appPath, u"com.example.sample"_s);
        QVERIFY(QFile::remove(fixture.local(executablePath)));
        fixture.writeFile(u"/etc/shadow"_s, "root:secret:19000::::::\n");
        // The executable path is a symbolic link to a readable file outside the bundle; no
        // fingerprint may come from it.
        fixture.makeLink(executablePath, u"/etc/shadow"_s);
    } else if (layout == u"no Info.plist"_s) {
        // Only the executable file is written; with no Info.plist, no fingerprint is produced even
        // though that file exists.
        fixture.writeFile(appPath + u"/Contents/MacOS/Sample"_s, executable);
    } else {
        // The remaining layout: an Info.plist whose text is not a property list.
        fixture.writeFile(appPath + u"/Contents/MacOS/Sample"_s, executable);
        fixture.writeFile(appPath + u"/Contents/Info.plist"_s, "this is not a property list");
    }
    FakeCodeSigning signing;
    signing.fallback = platform;

    const CodeSignature result = SignatureChecker::check(fixture.root(), signing, appPath);
    // Trust still comes from the signature alone; the hashing failure only removes the
    // fingerprint, which also rules out canBeRecognized.
    QCOMPARE(result.trust, platform.validity == CodeSigning::errSecCSUnsigned ? Trust::unsigned_ : Trust::invalid);
    QCOMPARE(result.identityFingerprint, std::nullopt);
    QVERIFY(!result.canBeRecognized());
}

void tst_SignatureChecker::executableOfOneChunk()
{
    // Exactly executableChunkSize bytes, so the file ends on a chunk boundary and its digest must
    // still match a hash of the whole buffer.
    QByteArray content(SignatureChecker::executableChunkSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 4096);
    FixtureRoot fixture;
    fixture.makeApp(appPath, u"com.example.sample"_s, {}, content);
    FakeCodeSigning signing;
    // Unsigned, so the fingerprint is the executable digest.
    signing.fallback = FakeSignature::unsignedCode();

    const CodeSignature result = SignatureChecker::check(fixture.root(), signing, appPath);
    QCOMPARE(result.identityFingerprint, std::optional(u"executable:"_s + sha256Hex(content)));
    QVERIFY(result.canBeRecognized());
}

void tst_SignatureChecker::changedExecutableChangesFingerprint()
{
    FixtureRoot fixture;
    fixture.makeApp(appPath, u"com.example.sample"_s, {}, executable);
    // Called directly between writes; the second result must reflect the rewritten file, so no
    // earlier digest may be reused.
    const std::optional<QString> before = SignatureChecker::executableFingerprint(fixture.root(), appPath);
    QByteArray changed = executable;
    // Changes only the last byte, enough for a different digest.
    changed[changed.size() - 1] = 'X';
    fixture.writeFile(appPath + u"/Contents/MacOS/Sample"_s, changed);
    const std::optional<QString> after = SignatureChecker::executableFingerprint(fixture.root(), appPath);

    QCOMPARE(before, std::optional(executableFingerprint()));
    QCOMPARE(after, std::optional(u"executable:"_s + sha256Hex(changed)));
}

namespace {

/// A device that yields `size` bytes, then fails or ends, recording the size of every read.
class ScriptedDevice final : public QIODevice
{
public:
    ScriptedDevice(qint64 size, bool failAtEnd)
        : m_left(size)
        , m_failAtEnd(failAtEnd)
    {
        // Opened Unbuffered so each read goes straight to readData, keeping the recorded reads
        // aligned with the reader's own calls.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Return value of every readData call, in order, including the final 0 or -1.
    QList<qint64> reads;
    // Every byte handed out, so a test can hash the same data itself.
    QByteArray yielded;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once all bytes are out, each further read reports the end with 0, or fails with -1 when
        // failAtEnd is set.
        if (m_left == 0) {
            reads.append(m_failAtEnd ? -1 : 0);
            return m_failAtEnd ? -1 : 0;
        }
        // Serves at most m_left bytes; for 2 * chunk + 5 bytes and chunk-sized requests the
        // returns are chunk, chunk, then 5.
        const qint64 count = std::min(maxSize, m_left);
        for (qint64 i = 0; i < count; ++i)
            data[i] = char('a' + (m_left - i) % 26);
        yielded.append(data, count);
        m_left -= count;
        reads.append(count);
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    // Sequential, so the reader cannot rely on size() or seeking and must keep reading until the
    // device ends.
    bool isSequential() const override { return true; }

private:
    qint64 m_left;
    bool m_failAtEnd;
};

} // namespace

void tst_SignatureChecker::digestReadsInChunksUntilEmpty()
{
    // Reading stops neither on a full chunk nor on a short one, only on a read that returns 0: one
    // exact chunk gives chunk then 0, and 2 * chunk + 5 gives chunk, chunk, 5, 0.
    const qint64 chunk = SignatureChecker::executableChunkSize;
    ScriptedDevice exact(chunk, false);
    const std::optional<QByteArray> digest = SignatureChecker::sha256(exact);
    // The result is the raw SHA-256 of exactly the bytes the device handed out.
    QCOMPARE(digest, std::optional(QCryptographicHash::hash(exact.yielded, QCryptographicHash::Sha256)));
    QCOMPARE(exact.reads, (QList<qint64>{chunk, 0}));

    ScriptedDevice longer(2 * chunk + 5, false);
    QVERIFY(SignatureChecker::sha256(longer).has_value());
    QCOMPARE(longer.reads, (QList<qint64>{chunk, chunk, 5, 0}));
}

void tst_SignatureChecker::digestFailsOnReadError()
{
    // A -1 after one full chunk and ten more bytes fails the whole digest, with no partial result.
    ScriptedDevice failing(SignatureChecker::executableChunkSize + 10, true);
    QCOMPARE(SignatureChecker::sha256(failing), std::nullopt);
}

// Creates a QCoreApplication rather than a GUI one and runs each private slot as a test.
QTEST_GUILESS_MAIN(tst_SignatureChecker)
#include "tst_SignatureChecker.moc"
