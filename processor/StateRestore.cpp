/*
 * Turns a saved document into the processor's live state. The StateRestore functions work on a
 * detached tree, which is migrated to the current layout and then completed before applyStateXml
 * swaps it in, so the live parameters don't see a half-repaired document. After the swap,
 * applyStateXml reads the restored knob values back, because the fallback curves depend on them,
 * and then publishes curves, source kick, wave table and click layer in turn. The version counter
 * is raised at the end. Hosts enter through setStateInformation, which holds the update lock,
 * while full undo steps call applyStateXml directly.
 */
#include "processor/StateRestore.h"
#include "analysis/SampleAnalysis.h"
#include "engine/StoredNumber.h"
#include "processor/ClickCoding.h"
#include "processor/ClickLayer.h"
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <map>

namespace
{
    // These spell the tags and attributes of saved documents, so changing one would stop existing
    // documents from being read. A parameter keeps its value under "value", a curve point under
    // "v".
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier envelopesType ("envelopes");
    const juce::Identifier curveType ("curve");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");
    const juce::Identifier pointValueProperty ("v");
    const juce::Identifier cutVerProperty ("cutVer");

    // The master filter range of the older layout: 20 to 12000 Hz, centred on the geometric mean.
    constexpr double olderStartHz = 20.0;
    constexpr double olderSpanHz = 11980.0;
    // Puts the geometric mean, sqrt(20 * 12000) or about 489.9 Hz, at position 0.5: log(0.5) /
    // log(469.9 / 11980) is about 0.214.
    constexpr float olderSkew = 0.21403484f;

    /** A float parameter range of the current layout, centred on its geometric mean. */
    juce::NormalisableRange<float> currentRange (float start, float end)
    {
        // The interval of 0 means values are not snapped to steps. For 80 to 17000 Hz the centre
        // is sqrt(80 * 17000), about 1166 Hz, which lands at 0.5.
        return { start, end, 0.0f, ParameterLayout::skewForCentre (start, end, std::sqrt (start * end)) };
    }

    /** The file a restored state names, when the path is absolute and names a regular file (a link
        to one is followed). Anything else (a folder, a device, a pipe, nothing) counts as missing. */
    juce::File regularFileAt (const juce::String& path)
    {
        // juce::File expects an absolute path and would resolve a relative one against the working
        // directory, so such text is turned away before a File is built from it.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return {};

        const juce::File file (path);
        return ClickLayer::isRegularFile (file) ? file : juce::File();
    }

    // Copies one element and recurses into its children with one level less. At depthLeft 0 the
    // element keeps its attributes but loses its children, which bounds the recursion however deep
    // the document nests.
    juce::ValueTree treeFromElement (const juce::XmlElement& xml, int depthLeft)
    {
        juce::ValueTree tree (xml.getTagName());

        for (int i = 0; i < xml.getNumAttributes(); ++i)
        {
            // Whoever reads the tree may read a number with the framework's reader, which
            // overflows on long exponents: such numbers are stored as what they read as.
            const auto& value = xml.getAttributeValue (i);

            if (StoredNumber::hasLongExponent (value))
                tree.setProperty (xml.getAttributeName (i), StoredNumber::parse (value), nullptr);
            else
                tree.setProperty (xml.getAttributeName (i), value, nullptr);
        }

        // Text nodes carry no attributes to keep, and an empty tag name can't serve as a tree
        // type, so both are passed over.
        if (depthLeft > 0)
            for (auto* child : xml.getChildIterator())
                if (! child->isTextElement() && child->getTagName().isNotEmpty())
                    tree.appendChild (treeFromElement (*child, depthLeft - 1), nullptr);

        return tree;
    }
}

//==============================================================================
bool StateRestore::isStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase ("PelloryState");
}

juce::ValueTree StateRestore::treeFromXml (const juce::XmlElement& xml)
{
    return treeFromElement (xml, UntrustedXml::maxNestingDepth);
}

//==============================================================================
double StateRestore::migratedHighCut (double hz)
{
    const auto v = (float) hz;

    // NaN is handed on unchanged, and fillMissingParameters later replaces it with the parameter's
    // default. Infinities are not caught here: they end at 17000 or 80 Hz like other values out of
    // range.
    if (std::isnan (v))
        return hz;

    // A cut near the top of the older range moves to the top of the current one: 11950 gives
    // 17000, while 11000 stays 11000 and 50 becomes 80.
    return v >= 11900.0f ? 17000.0 : (double) juce::jlimit (80.0f, 17000.0f, v);
}

double StateRestore::migratedLowCut (double hz)
{
    const auto v = (float) hz;
    // Unlike the high cut there is no jump near the top: 12000 simply becomes 10000.
    return std::isnan (v) ? hz : (double) juce::jlimit (20.0f, 10000.0f, v);
}

double StateRestore::migratedSlope (double index)
{
    // Index 1 becomes 0 and 2.7 becomes 2. NaN fails the comparison and so gives 0.
    return index >= 2.0 ? 2.0 : 0.0;
}

float StateRestore::migratedCurveValue (int slot, float v)
{
    // Release builds don't check this, and another slot would be converted with the masterHP
    // range, so callers must filter by slot first.
    jassert (slot == Curve::masterHP || slot == Curve::masterLP);

    if (std::isnan (v))
        return v;

    // Undoes the older skew to get back to hertz: 0.5 gives 20 + 11980 * 0.5^(1 / 0.214), about
    // 489.9 Hz. On the masterLP range of 80 to 17000 Hz the same frequency then sits at about
    // 0.39.
    const auto older = juce::jlimit (0.0f, 1.0f, v);
    const double hz = older > 0.0f ? olderStartHz + olderSpanHz * std::pow ((double) older, 1.0 / (double) olderSkew)
                                   : olderStartHz;

    // Matches migratedHighCut, which sends the same frequencies to 17000 Hz, so knob and knob
    // curve agree at the top.
    if (slot == Curve::masterLP && hz >= 11900.0)
        return 1.0f;

    const auto range = slot == Curve::masterLP ? currentRange (80.0f, 17000.0f) : currentRange (20.0f, 10000.0f);
    // The ranges don't cover each other fully, so the frequency is limited before it is converted:
    // a masterLP point at 30 Hz becomes 80 Hz and so 0, a masterHP point at 12000 Hz becomes 10000
    // Hz and so 1.
    const auto limited = juce::jlimit (range.start, range.end, (float) hz);
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (limited));
}

bool StateRestore::migrateOlderLayout (juce::ValueTree& state)
{
    // Read as a number: the integer part decides, and no text overflows an int on the way.
    if (StoredNumber::read (state.getProperty (cutVerProperty)) >= (double) currentLayoutVersion)
        return false;

    // The mark keeps a second call from converting again. That matters for curve points, where a
    // repeated conversion would move 0.5 to about 0.39 and then further still.
    state.setProperty (cutVerProperty, currentLayoutVersion, nullptr);

    // A ValueTree is a handle to shared data, so setting a property on the loop's copy changes the
    // document itself.
    for (auto child : state)
    {
        // A PARAM without a value has nothing to convert; fillMissingParameters gives it a default
        // that is already in current units.
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        const auto id = child.getProperty (idProperty).toString();
        const auto value = StoredNumber::read (child.getProperty (valueProperty));

        if (id == "masterLP")
            child.setProperty (valueProperty, migratedHighCut (value), nullptr);
        else if (id == "masterHP")
            child.setProperty (valueProperty, migratedLowCut (value), nullptr);
        else if (id == "masterHPSlope" || id == "masterLPSlope")
            child.setProperty (valueProperty, migratedSlope (value), nullptr);
    }

    // Without an "envelopes" child this is an invalid tree with no children, and the loop doesn't
    // run.
    for (auto node : state.getChildWithName (envelopesType))
    {
        if (! node.hasType (curveType))
            continue;

        const int slot = Curve::fromParamId (node.getProperty (idProperty).toString());

        // Only these two slots changed range, and migratedCurveValue accepts no others.
        if (slot != Curve::masterHP && slot != Curve::masterLP)
            continue;

        for (auto point : node)
            if (point.hasProperty (pointValueProperty))
                point.setProperty (pointValueProperty,
                                   (double) migratedCurveValue (slot, (float) StoredNumber::read (point.getProperty (pointValueProperty))),
                                   nullptr);
    }

    return true;
}

// Indexes the PARAM children by id first, then walks the processor's parameters, so new children
// are appended only after the loop over the tree has ended. PARAM children with an unknown id are
// left as they are.
void StateRestore::fillMissingParameters (juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // Each id holds a list because a document may repeat it. Every duplicate is repaired, so it
    // doesn't matter which one is read later.
    std::map<juce::String, std::vector<juce::ValueTree>> children;

    for (auto child : state)
        if (child.hasType (paramType))
            children[child.getProperty (idProperty).toString()].push_back (child);

    for (auto* p : parameters)
    {
        // Parameters of other kinds have no paramID or range to work with and are skipped.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr)
            continue;

        // getDefaultValue is a 0..1 position, while the document stores values in the parameter's
        // own units, so the default is converted before it is written.
        const auto& range = ranged->getNormalisableRange();
        const double defaultValue = (double) range.convertFrom0to1 (ranged->getDefaultValue());
        const auto found = children.find (ranged->paramID);

        if (found == children.end())
        {
            juce::ValueTree child (paramType);
            child.setProperty (idProperty, ranged->paramID, nullptr);
            child.setProperty (valueProperty, defaultValue, nullptr);
            state.appendChild (child, nullptr);
            continue;
        }

        for (auto& child : found->second)
        {
            if (! child.hasProperty (valueProperty))
            {
                child.setProperty (valueProperty, defaultValue, nullptr);
                continue;
            }

            // The framework reads the value as a float.
            const auto value = (float) StoredNumber::read (child.getProperty (valueProperty));

            // Tested after narrowing to float: 1e300 is finite as a double but infinite as a
            // float, so it takes the default and not the end of the range.
            if (! std::isfinite (value))
                child.setProperty (valueProperty, defaultValue, nullptr);
            else if (value < range.start || value > range.end)
                child.setProperty (valueProperty, (double) juce::jlimit (range.start, range.end, value), nullptr);
        }
    }
}

//==============================================================================
Envelope StateRestore::fallbackCurve (const juce::String& name)
{
    // The default kick's curves; harm falls back to the same flat line at 1 as dist.
    const EnvelopeSet defaults;

    if (name == "pitch")     return defaults.pitch;
    if (name == "amp")       return defaults.amp;
    if (name == "clickAmp")  return defaults.clickAmp;
    if (name == "dist" || name == "harm")
        return defaults.dist;

    return { 1, {} };
}

EnvelopeSet StateRestore::readCurves (const juce::ValueTree& envelopes, float harmKnob, float distKnob)
{
    // Works on its own copy of the curve, keeping the point times and setting each value to the
    // level. A knob at 0.3 gives a line at 0.3 throughout, and a level that isn't finite gives 1.
    const auto flatAt = [] (Envelope e, float level)
    {
        level = std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 1.0f;

        for (auto& p : e.points)
            p.v = level;

        return e;
    };

    const auto read = [&envelopes] (const char* name, const Envelope& fallback)
    {
        return Envelope::fromValueTree (envelopes.getChildWithName (name), fallback);
    };

    EnvelopeSet set;
    set.pitch = read ("pitch", fallbackCurve ("pitch"));
    set.amp = read ("amp", fallbackCurve ("amp"));
    set.clickAmp = read ("clickAmp", fallbackCurve ("clickAmp"));
    // The knob level matters only when the document has no usable curve of its own; a stored curve
    // is taken as it is.
    set.dist = read ("dist", flatAt (fallbackCurve ("dist"), distKnob));
    set.harm = read ("harm", flatAt (fallbackCurve ("harm"), harmKnob));

    const auto noCurve = fallbackCurve ({});

    for (const auto& node : envelopes)
    {
        if (! node.hasType (curveType))
            continue;

        const int slot = Curve::fromParamId (node.getProperty (idProperty).toString());

        // The range test guards the array index against ids that name no slot.
        if (slot >= 0 && slot < Curve::numSlots)
            set.curves[(size_t) slot] = Envelope::fromValueTree (node, noCurve);
    }

    return set;
}

//==============================================================================
void PelloryProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that doesn't parse, or that has another root element, leaves the current state
    // untouched.
    if (const auto xml = UntrustedXml::parseFromBinary (data, sizeInBytes); xml != nullptr && StateRestore::isStateRoot (*xml))
    {
        // The restore and the update it schedules finish before the host goes on, whichever
        // thread the host restores from.
        const juce::ScopedLock lock (updateLock);
        applyStateXml (*xml);
        completePendingUpdates();
    }
}

void PelloryProcessor::applyStateXml (const juce::XmlElement& xml)
{
    // Tested again because applySnapshot calls this method without going through
    // setStateInformation.
    if (! StateRestore::isStateRoot (xml))
        return;

    // Stays set while parameters are replaced and adjusted, and is cleared only after
    // pendingCoupling has been reset. applySnapshot brackets its own parameter writes in the same
    // way.
    loadingState.store (true);

    auto tree = StateRestore::treeFromXml (xml);
    // Migration must come before the filling step: it can leave NaN values for that step to
    // replace, and the defaults added there are already in current units and must not be
    // converted.
    StateRestore::migrateOlderLayout (tree);
    StateRestore::fillMissingParameters (tree, getParameters());

    parameters.replaceState (tree);
    parameters.state.addListener (this);
    refreshStateCache();

    auto state = parameters.state;

    // Gives the value in the parameter's own units, not as a 0..1 position, and 0 for an unknown
    // id. Called after replaceState, it sees the repaired values of this document.
    const auto plainValue = [this] (const char* id)
    {
        const auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };

    // A document that switched only the shaper gets the effect type to match it.
    if (plainValue ("fxType") < 0.5f && plainValue ("distType") > 0.5f)
        if (auto* fxType = parameters.getParameter ("fxType"))
            fxType->setValueNotifyingHost (fxType->convertTo0to1 ((float) (int) plainValue ("distType")));

    pendingCoupling.store (Coupling::none); // the document's pair stands as loaded
    loadingState.store (false);

    cachedLength = readParams().length;
    presetName = state.getProperty ("presetName").toString();

    // The knob values are read only now, so fallback harm and dist curves follow this document and
    // not the kick that was loaded before.
    setEnvelopes (StateRestore::readCurves (state.getChildWithName (envelopesType),
                                            plainValue ("oscHarm"), plainValue ("distMix")));

    const auto text = [&state] (const char* id) { return state.getProperty (id).toString(); };
    const auto scale = [&state] (const char* id) { return (float) StoredNumber::read (state.getProperty (id), 1.0); };

    const auto importedTop = text ("importedTop");
    const auto clickSamplePath = text ("clickSamplePath");
    const auto clickData = text ("clickData");
    const auto sourceData = text ("sourceData");

    // The source kick: a document without one (or with one that does not decode) leaves none.
    std::shared_ptr<const ClickSample> source;

    if (sourceData.isNotEmpty())
        source = PelloryProcessor::decodeClick (sourceData, scale ("sourceScale"), text ("sourceName"));

    sourceSample.store (std::move (source));

    // The document's curves and top are already split at this crossover. With the cache equal to
    // the parameter, the coming update finds nothing to split again, as in applySnapshot.
    cachedImportSplit = plainValue ("importSplit");

    // The wave table; a missing or invalid one drops the previous shape. The properties stay
    // as the document had them.
    std::shared_ptr<const OscShape> shape;

    if (OscShape stored; OscShape::fromStoredForm (text ("oscShape"), text ("oscShapeSide"), stored))
        shape = std::make_shared<const OscShape> (std::move (stored));

    activeShape.store (std::move (shape));

    // The click layer, the first way that applies.
    const bool fromFactory = clickSamplePath.startsWith (ClickLayer::factoryPrefix);
    // The order is embedded click data, the imported top file, the factory click or sample file,
    // then the built-in click. A factory path rules out the embedded data but not the top file,
    // which still comes before the factory click.
    bool clickDone = false;

    if (! fromFactory && clickData.isNotEmpty())
    {
        // Data that doesn't decode leaves clickDone false, so the later ways still get their turn.
        if (auto click = PelloryProcessor::decodeClick (clickData, scale ("clickScale"), text ("clickName")))
        {
            // The mask has to be applied here, while the click can still be changed; activeClick
            // shares it as const.
            ClickCoding::decodeMask (text ("clickMask"), *click);
            clickName = click->name;
            activeClick.store (std::shared_ptr<const ClickSample> (std::move (click)));
            clickDone = true;
        }
    }

    // A top file that is missing, or no regular file, counts as absent: the later ways apply.
    if (const auto topFile = regularFileAt (importedTop); ! clickDone && topFile != juce::File())
    {
        restoreImportedTop (topFile);
        clickDone = true;
    }

    if (! clickDone)
    {
        bool loaded = false;

        if (fromFactory)
            loaded = loadFactoryClick (clickSamplePath.fromFirstOccurrenceOf (ClickLayer::factoryPrefix, false, false));
        else if (const auto file = regularFileAt (clickSamplePath); file != juce::File())
            loaded = loadClickSample (file);

        if (! loaded)
            setClickSampleBuffer (builtinClick, {});
    }

    // Raised after curves, source, shape and click are stored, so whoever notices the new number
    // finds them in place. applySnapshot raises it once more after putting back its own click.
    stateVersion.fetch_add (1);
}

// Gets the click back by analysing the imported file again with the split frequency and mode the
// document stores. Only the top part of the result is used, since the curves come from the
// document.
void PelloryProcessor::restoreImportedTop (const juce::File& file)
{
    juce::AudioBuffer<float> audio;
    double rate = 44100.0;
    juce::String name;

    if (! readMonoFile (file, audio, rate, name))
        return;

    const auto state = parameters.state;

    SampleAnalysis::Settings settings;
    settings.splitHz = (float) StoredNumber::read (state.getProperty ("importLP"), 600.0);

    // A stored number too large for a float turns infinite in the cast above, which the fallback
    // passed to read doesn't cover.
    if (! std::isfinite (settings.splitHz))
        settings.splitHz = 600.0f;

    settings.mode = storedImportMode (state);
    settings.maxSeconds = 3.0f;
    settings.synthesis = false;
    settings.minCrossingMs = 0.5f;

    // monoMix averages the channels, so two channels count half each; a single channel is returned
    // unchanged.
    auto result = SampleAnalysis::analyse (monoMix (audio), rate, settings);

    if (! result.ok || result.top.getNumSamples() < 1)
        return;

    // The sample rate is taken from the analysis result, not from the file, so that it belongs to
    // the buffer stored beside it.
    auto top = std::make_shared<ClickSample>();
    top->buffer = std::move (result.top);
    top->sampleRate = result.sampleRate;
    top->name = name + " (top)";
    setClickSampleBuffer (std::move (top), {});
}
