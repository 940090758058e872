#pragma once

#include "processor/RetireList.h"

#include <atomic>
#include <memory>

/** A shared pointer the audio thread reads with atomic loads, whose replaced values go to a
    RetireList, so that a replacement is never freed on the audio thread.

    @tparam T  the immutable object handed over (a click, a shape)
*/
template <typename T>
class RetiringPointer
{
public:
    /** @param listToUse  receives every replaced value; must outlive this pointer */
    explicit RetiringPointer (RetireList& listToUse) noexcept : list (listToUse) {}

    /** The current object, possibly empty. Any thread, the audio thread included: a plain
        atomic load that neither allocates nor frees. */
    [[nodiscard]] std::shared_ptr<const T> load() const noexcept { return current.load(); }

    /** Publishes an object (or none) and retires the previous one. Not on the audio thread. */
    void store (std::shared_ptr<const T> next) { list.retire (current.exchange (std::move (next))); }

private:
    RetireList& list;
    std::atomic<std::shared_ptr<const T>> current;

    JUCE_DECLARE_NON_COPYABLE (RetiringPointer)
};
