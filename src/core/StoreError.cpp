/*
 * Builds store errors whose printed form is fixed when they are made, so `withNote` makes a new
 * error instead of changing one.
 */
#include "StoreError.h"

using namespace Qt::StringLiterals;

// Declared last, m_what is set after the three fields that printedForm reads.
StoreError::StoreError(QString domain, int code, QString description)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
    , m_what(printedForm().toUtf8())
{
}

QString StoreError::printedForm() const
{
    return u"Error Domain=%1 Code=%2 \"%3\""_s.arg(m_domain).arg(m_code).arg(m_description);
}

StoreError StoreError::withNote(const QString &sentence) const
{
    return StoreError(m_domain, m_code, m_description + u' ' + sentence);
}
