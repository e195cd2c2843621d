#include "views/identity/SignatureTexts.h"

#include "platform/InvisibleCharacters.h"

using namespace Qt::StringLiterals;

QString checkFailureText(const std::optional<CodeSignature::CheckFailure> &failure)
{
    if (!failure)
        return u"Tessivo received no identity result. Check Again may resolve a temporary read failure."_s;
    switch (*failure) {
    case CodeSignature::CheckFailure::notFound:
        return u"The app disappeared during the scan. Check Again will clear this row if it was removed or "
               u"find it at its new location."_s;
    case CodeSignature::CheckFailure::couldNotOpen:
        break;
    }
    return u"Tessivo couldn't inspect this app's identity. It may be outside the readable Applications "
           u"folders, damaged, or use a nonstandard bundle. Its developer is unknown, not confirmed "
           u"unidentified."_s;
}

QString signerText(const CodeSignature &signature)
{
    switch (signature.trust) {
    case CodeSignature::Trust::apple:
        return u"Apple"_s;
    case CodeSignature::Trust::developerID:
        return InvisibleCharacters::escaped(signature.signer.value_or(u"Identified developer"_s));
    case CodeSignature::Trust::appStore:
        return u"Mac App Store"_s;
    case CodeSignature::Trust::testFlight:
        return u"TestFlight Beta"_s;
    case CodeSignature::Trust::otherSigned:
        return InvisibleCharacters::escaped(
            signature.signer.value_or(u"Signed (unrecognized certificate)"_s));
    case CodeSignature::Trust::unsigned_:
        return u"No code signature"_s;
    case CodeSignature::Trust::invalid:
        return u"Signature couldn't be verified"_s;
    case CodeSignature::Trust::unreadable:
        break;
    }
    return checkFailureText(signature.checkFailure);
}

QString identityFailureHelp(const CodeSignature &signature)
{
    const QString text = checkFailureText(signature.checkFailure);
    const QString detail = signature.checkFailureDetail.value_or(QString()).trimmed();
    return detail.isEmpty() ? text : text + u" macOS reported: "_s + detail;
}
