/*
 * Supplies the text fonts, using the system's face where it is installed and an embedded one
 * elsewhere. The choice rests on a lazily created singleton whose typeface pointers stay null when
 * the system has the face, so a null result tells callers to keep the font they asked for.
 */
#include "editor/Theme.h"

#include "FontData.h"

namespace
{
    /** The embedded Liberation Sans faces, loaded once and only where the system lacks
        "Helvetica Neue". Deleted with the framework's other singletons at shutdown. */
    class EmbeddedFaces : public juce::DeletedAtShutdown
    {
    public:
        EmbeddedFaces()
        {
            if (juce::Font::findAllTypefaceNames().contains (Theme::faceName))
                return;

            regular = juce::Typeface::createSystemTypefaceFor (FontData::LiberationSansRegular_ttf,
                                                               (size_t) FontData::LiberationSansRegular_ttfSize);
            bold = juce::Typeface::createSystemTypefaceFor (FontData::LiberationSansBold_ttf,
                                                            (size_t) FontData::LiberationSansBold_ttfSize);
        }

        // Clears the static pointer, so that getInstance cannot return a deleted object.
        ~EmbeddedFaces() override { clearSingletonInstance(); }

        juce::Typeface::Ptr regular, bold;

        // The false argument allows the singleton to be created again after deletion.
        JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)
    };

    JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)

    juce::Typeface::Ptr embeddedFace (bool bold)
    {
        auto* faces = EmbeddedFaces::getInstance();
        return bold ? faces->bold : faces->regular;
    }
}

juce::Typeface::Ptr Theme::standInFor (const juce::Font& font)
{
    // Other faces leave here without creating the singleton or loading font data.
    if (font.getTypefaceName() != faceName)
        return nullptr;

    return embeddedFace (font.isBold());
}

juce::Font Theme::sans (float height, int styleFlags)
{
    jassert (height > 0.0f);

    const juce::Font requested (faceName, height, styleFlags);

    if (auto face = standInFor (requested))
    {
        // A font built from a typeface carries its weight but not the requested height or
        // underline, so both are applied again.
        juce::Font font (face);
        font.setHeight (height);
        font.setUnderline ((styleFlags & juce::Font::underlined) != 0);
        return font;
    }

    return requested;
}

juce::Font Theme::caption()
{
    // Kerning is a proportion of the height: 10.5 times 0.12 adds about 1.26 pixels per character.
    return sans (10.5f, juce::Font::bold).withExtraKerningFactor (0.12f);
}

juce::Font Theme::wordmark()
{
    const auto requested = juce::Font (faceName, 15.0f, juce::Font::plain)
                               .withTypefaceStyle ("Thin")
                               .withExtraKerningFactor (0.4f);

    if (auto face = embeddedFace (false))
        return juce::Font (face).withHeight (15.0f).withExtraKerningFactor (0.4f);

    return requested;
}
