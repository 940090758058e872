#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <vector>

/** Keeps objects the audio thread may still hold, so that the audio thread never drops the last
    reference to one and frees it there.

    Whoever replaces a pointer the audio thread reads hands the previous pointer to retire().
    The object is released at once when nobody else holds it; otherwise the list keeps it until
    a later retire() or purge() finds the list its only holder. A retired object is no longer
    published, so no new reference to it can appear on the audio thread, and a use count of one
    means nobody at all can still read it.

    Every call is for the non-audio threads (the message thread, or the host's thread in
    prepareToPlay); the list takes its own lock. The audio thread never touches the list.
*/
class RetireList
{
public:
    RetireList() = default;

    /** Releases everything still kept; no audio callback may run any more. */
    ~RetireList() = default;

    /** Takes a pointer that was just replaced, after purging. An empty pointer only purges.
        The same object retired again is kept once. */
    void retire (std::shared_ptr<const void> previous);

    /** Releases every kept object that only the list still holds. */
    void purge();

    /** The number of objects kept (they are held elsewhere too, or were at the last purge). */
    [[nodiscard]] std::size_t size() const;

private:
    void purgeLocked();

    juce::CriticalSection lock;
    std::vector<std::shared_ptr<const void>> kept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetireList)
};
