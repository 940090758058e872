/*
 * Holds replaced objects until the list is their only owner. Both retire() and purge() sweep under
 * the lock that guards kept.
 */
#include "processor/RetireList.h"

#include <algorithm>

void RetireList::retire (std::shared_ptr<const void> previous)
{
    const juce::ScopedLock sl (lock);
    purgeLocked();

    // Held by nobody else: it is released here, on this thread, when the pointer goes.
    if (previous == nullptr || previous.use_count() == 1)
        return;

    // A second entry for one object would keep its use count at two or more, so purgeLocked()
    // could never release it.
    const auto sameObject = [&previous] (const auto& k) { return k.get() == previous.get(); };

    if (std::none_of (kept.begin(), kept.end(), sameObject))
        kept.push_back (std::move (previous));
}

void RetireList::purge()
{
    const juce::ScopedLock sl (lock);
    purgeLocked();
}

std::size_t RetireList::size() const
{
    const juce::ScopedLock sl (lock);
    return kept.size();
}

void RetireList::purgeLocked()
{
    kept.erase (std::remove_if (kept.begin(), kept.end(), [] (const auto& k) { return k.use_count() == 1; }),
                kept.end());
}
