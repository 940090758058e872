#pragma once

#include <juce_core/juce_core.h>

/** A check in front of libsndfile's WAV and RF64 header parsers.

    libsndfile 1.2.0 (and Debian 12's 1.2.0-1+deb12u1) never returns from sf_open on a RIFF, RIFX
    or RF64 file whose LIST or INFO chunk holds an entry it does not know, with a size that wraps
    its unsigned 32-bit byte count (0xfffffff7 or 0xfffffff8 right after the INFO id, say): the
    "too big" test then passes, and wavlike_subchunk_parse skips by the size taken as a signed int,
    backwards, onto the same entry, for ever. The loop runs inside libsndfile's header buffer, so
    no read or seek of ours is called while it spins. This is libsndfile issue 1118 upstream, open
    and reproduced on 1.2.2; once the libsndfile we link carries a fix, this check can go.

    The check walks the file's chunks the way libsndfile's header parsers do (chunk sizes in the
    container's byte order, the pad byte after odd chunks, the chunks whose readers consume other
    than their size, the resynchronisation on a damaged chunk id, the audio skipped by its length)
    and walks every LIST and INFO chunk it meets the way wavlike_subchunk_parse does. Where it
    cannot follow libsndfile, it scans the next 100 KiB, which bounds libsndfile's header buffer,
    for LIST and INFO ids and walks each as a list. Where libsndfile would stop reading, so does
    the check; where it might read on, the check reads on.
*/
namespace SndfileListCheck
{
    /** False when the stream holds a RIFF, RIFX or RF64 file in which libsndfile would skip
        backwards inside a LIST or INFO chunk, or any other step that brings its header parser back
        to where it was; also false for such a file behind an ID3 tag, and for one whose chunks
        the check cannot follow within its bounds (a thousand chunks far apart, which no
        recorder or editor writes), and for a stream of unknown length. True for every other
        stream.

        Reads chunk headers only, through at most a few thousand small reads; leaves the stream
        at the position it had.
    */
    bool mayOpen (juce::InputStream& stream);
}
