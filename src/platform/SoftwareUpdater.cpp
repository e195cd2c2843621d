/*
 * Keeps each updater's observers in a registry that the updater and every observation it hands out
 * share. `observe` appends an entry under the registry's mutex and runs the handler once. The
 * returned observation holds only a weak pointer, so destroying it after the updater is harmless.
 * `notifyObservers` runs matching handlers under the same mutex, so a removal from another thread
 * waits until a running handler returns.
 */
#include "SoftwareUpdater.h"

#include <QList>
#include <QMutexLocker>
#include <QRecursiveMutex>

using namespace Qt::StringLiterals;

struct SoftwareUpdater::Registry
{
    struct Entry
    {
        quint64 id;
        Property property;
        std::function<void()> handler;
    };
    // Held while handlers run, so that once an observation has been destroyed its handler never runs
    // again, not even on another thread. Recursive so that a handler may end an observation.
    QRecursiveMutex mutex;
    QList<Entry> entries;
    quint64 nextId = 1;

    void remove(quint64 id)
    {
        QMutexLocker lock(&mutex);
        entries.removeIf([id](const Entry &entry) { return entry.id == id; });
    }
};

namespace {

class RegistryObservation final : public SoftwareUpdater::Observation
{
public:
    explicit RegistryObservation(std::function<void()> end)
        : m_end(std::move(end))
    {
    }
    ~RegistryObservation() override { m_end(); }

private:
    std::function<void()> m_end;
};

} // namespace

QString SoftwareUpdater::automaticChecksKey()
{
    return u"automaticUpdateChecks"_s;
}

SoftwareUpdater::SoftwareUpdater()
    : m_registry(std::make_shared<Registry>())
{
}

SoftwareUpdater::~SoftwareUpdater() = default;

std::unique_ptr<SoftwareUpdater::Observation> SoftwareUpdater::observe(Property property,
                                                                        std::function<void()> handler)
{
    quint64 id = 0;
    {
        QMutexLocker lock(&m_registry->mutex);
        // Ids only grow, so removing an ended observation's id cannot remove a newer entry.
        id = m_registry->nextId++;
        m_registry->entries.append({id, property, handler});
        // Runs while the lock is held, so a notification on another thread cannot call the handler
        // before this first call.
        handler();
    }
    std::weak_ptr<Registry> weak = m_registry;
    return std::make_unique<RegistryObservation>([weak, id] {
        if (const auto registry = weak.lock())
            registry->remove(id);
    });
}

void SoftwareUpdater::notifyObservers(Property property)
{
    QMutexLocker lock(&m_registry->mutex);
    // Iterates a copy, since a handler may end observations and change the list while it is
    // walked.
    const QList<Registry::Entry> entries = m_registry->entries;
    for (const Registry::Entry &entry : entries) {
        if (entry.property != property)
            continue;
        // A handler may have ended a later observation.
        const bool stillObserved = std::any_of(m_registry->entries.cbegin(), m_registry->entries.cend(),
                                               [&](const Registry::Entry &e) { return e.id == entry.id; });
        if (stillObserved)
            entry.handler();
    }
}
