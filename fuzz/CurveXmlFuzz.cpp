// A curve node of a state document, through the tree a restore builds, then published.
#include "fuzz/FuzzSupport.h"
#include "engine/Envelope.h"
#include "processor/StateRestore.h"
#include "processor/UntrustedXml.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto xml = UntrustedXml::parse (reinterpret_cast<const char*> (data), size);

    if (xml == nullptr)
        return 0;

    Envelope fallback;
    fallback.points.resize (2);
    fallback.points[1].t = 1.0f;
    fallback.points[1].v = 1.0f;

    for (const int kind : { 0, 1 })
    {
        fallback.kind = kind;
        const auto curve = Envelope::fromValueTree (StateRestore::treeFromXml (*xml), fallback);
        FuzzSupport::require (curve.points.size() >= 2);

        for (const auto& point : curve.points)
            FuzzSupport::require (std::isfinite (point.t) && std::isfinite (point.v) && std::isfinite (point.lp)
                                  && point.c >= -1.0f && point.c <= 1.0f);

        for (int i = 0; i <= 64; ++i)
            (void) curve.valueAt ((float) i / 64.0f);

        // Published as the pitch curve, or as a knob curve: the phase locks, regions and
        // key-tracking start the publication works out from it, and the kick it plays.
        auto& p = FuzzSupport::processor();
        auto set = *p.getEnvelopes();

        if (kind == 0)
            set.pitch = curve;
        else
            set.curves[(size_t) (size % (std::size_t) Curve::numSlots)] = curve;

        p.setEnvelopes (set);
        FuzzSupport::requireSoundPublication (p);
    }

    FuzzSupport::requireFinitePreview (FuzzSupport::processor());

    return 0;
}
