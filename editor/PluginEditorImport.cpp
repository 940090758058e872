/*
 * Handles importing a kick sample, switching between a sample and a synthesis kick, and entering
 * or leaving draw mode. A file chosen through startImport passes applyImportChoice and
 * openImportPanel, and the panel's SAMPLE or SYNTHESIS button then calls applyImportPanel, which
 * hands the work to the processor. toggleKickMode opens the same panel to re-analyse the loaded
 * sample; reanalysePending, set before the panel is shown, picks the processor call. Draw mode is
 * granted for a synthesis kick alone, and while it is on an import is refused with the draw
 * notice.
 */
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    /** The visible span in ms above which entering draw mode zooms in, per tool; 0 for none. */
    float drawSpanLimitMs (EnvelopeEditor::DrawTool tool)
    {
        switch (tool)
        {
            case EnvelopeEditor::DrawTool::complex: return 25.0f;
            case EnvelopeEditor::DrawTool::smooth:
            case EnvelopeEditor::DrawTool::eraser:
            case EnvelopeEditor::DrawTool::fade:    return 100.0f;
            case EnvelopeEditor::DrawTool::glue:    return 0.0f;
        }

        // Reached for a value outside the listed tools; like 0 for glue, it means no zoom.
        return 0.0f;
    }

    // The on and off colours are set alike, so the look depends on the colours passed in and not
    // on the toggle state.
    void setButtonColours (juce::TextButton& button, juce::Colour fill, juce::Colour text)
    {
        button.setColour (juce::TextButton::buttonColourId, fill);
        button.setColour (juce::TextButton::buttonOnColourId, fill);
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::textColourOnId, text);
    }
}

//==============================================================================
PelloryEditor::ImportPanel::ImportPanel (PelloryEditor& owner)
    : editor (owner)
{
    setWantsKeyboardFocus (true);

    for (auto* button : { &sampleButton, &synthButton, &cancelButton })
        button->setColour (juce::TextButton::buttonColourId, Theme::windowBackground);

    sampleButton.setTooltip (HelpTexts::textFor (HelpTexts::Control::importSampleButton));
    synthButton.setTooltip (HelpTexts::textFor (HelpTexts::Control::importSynthesisButton));
    samplerToggle.setTooltip (HelpTexts::textFor (HelpTexts::Control::importSamplerButton));

    crossover.setSliderStyle (juce::Slider::LinearHorizontal);
    crossover.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The interval of 0 leaves the slider continuous. With the skew below, 600 Hz sits in the
    // middle: 100 to 600 takes the left half and 600 to 3000 the right.
    crossover.setRange (100.0, 3000.0, 0.0);
    crossover.setSkewFactorFromMidPoint (600.0);
    crossover.setValue (600.0, juce::dontSendNotification);

    crossoverLabel.setText ("CROSSOVER", juce::dontSendNotification);
    crossoverLabel.setFont (Theme::caption());
    crossoverLabel.setColour (juce::Label::textColourId, Theme::dimText);

    crossoverValue.setFont (Theme::sans (12.0f, juce::Font::plain));
    crossoverValue.setJustificationType (juce::Justification::centredRight);

    crossover.onValueChange = [this]
    {
        crossoverValue.setText (juce::String (juce::roundToInt (crossover.getValue())) + " Hz", juce::dontSendNotification);
    };
    // The value was set silently above, so the handler is called by hand to give the label its
    // first text, "600 Hz".
    crossover.onValueChange();

    samplerToggle.onClick = [this] { samplerClicked(); };
    // Cancelling just hides the panel. The pending file and flag stay as they are, and both ways
    // of opening the panel set them anew.
    cancelButton.onClick = [this] { setVisible (false); };
    // The argument is the choice applyImportPanel expects: 0 for sample, 1 for synthesis.
    sampleButton.onClick = [this] { editor.applyImportPanel (0); };
    synthButton.onClick = [this] { editor.applyImportPanel (1); };

    for (juce::Component* child : { (juce::Component*) &sampleButton, (juce::Component*) &synthButton,
                                    (juce::Component*) &cancelButton, (juce::Component*) &crossover,
                                    (juce::Component*) &crossoverLabel, (juce::Component*) &crossoverValue })
        addAndMakeVisible (child);

    addAndMakeVisible (samplerToggle);
}

PelloryEditor::ImportPanel::~ImportPanel() = default;

void PelloryEditor::ImportPanel::samplerClicked()
{
    const bool sampler = samplerToggle.getToggleState();
    crossover.setEnabled (! sampler);
    // The slider is dimmed as well as disabled, but it keeps its value, and applyImportPanel still
    // reads it.
    crossover.setAlpha (sampler ? 0.4f : 1.0f);
}

void PelloryEditor::ImportPanel::setCrossover (double hz)
{
    // Takes a value from code rather than from a drag. It is set without a notification, so the
    // handler has to be run by hand to keep the Hz text in step.
    crossover.setValue (hz, juce::dontSendNotification);
    crossover.onValueChange();
}

void PelloryEditor::ImportPanel::show (const juce::String& newTitle, const juce::String& newSubtitle, bool reanalyse)
{
    title = newTitle;
    subtitle = newSubtitle;

    const auto setText = [] (juce::TextButton& button, const juce::String& text)
    {
        if (button.getButtonText() != text)
        {
            button.setButtonText (text);
            button.repaint();
        }
    };

    // The words differ so that the user can tell a re-analysis of the loaded kick from a new
    // import.
    setText (sampleButton, reanalyse ? "TO SAMPLE" : "SAMPLE");
    setText (synthButton, reanalyse ? "TO SYNTHESIS" : "SYNTHESIS");

    // The callers set the sampler toggle silently before show, so its effect on the crossover
    // slider is applied here.
    samplerClicked();

    // Visibility comes before the focus request, because a component that is not showing cannot
    // take keyboard focus.
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    resized();
    repaint();
}

void PelloryEditor::ImportPanel::paint (juce::Graphics& g)
{
    // The card is 560 by 300 and centred in the panel, so a panel 960 wide gives x0 = 200. resized
    // computes the same origin; the two must change together or the texts drift away from the
    // controls.
    const int x0 = (getWidth() - 560) / 2;
    const int y0 = (getHeight() - 300) / 2;

    g.fillAll (Theme::dimOverlay);

    const juce::Rectangle<float> card ((float) x0, (float) y0, 560.0f, 300.0f);
    g.setColour (Theme::panel);
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (Theme::outline);
    g.drawRoundedRectangle (card, 6.0f, 1.0f);

    g.setColour (Theme::dimText);
    g.setFont (Theme::caption());
    g.drawText (title, x0 + 28, y0 + 20, 504, 16, juce::Justification::centredLeft, true);

    g.setColour (Theme::text);
    g.setFont (Theme::sans (13.0f, juce::Font::plain));
    g.drawText (subtitle, x0 + 28, y0 + 40, 504, 20, juce::Justification::centredLeft, true);

    g.setColour (Theme::noteText);
    g.setFont (Theme::sans (10.5f, juce::Font::plain));
    g.drawFittedText ("Sub becomes pitch and amp curves. Everything above the crossover plays as the click sample.",
                      x0 + 28, y0 + 240, 242, 44, juce::Justification::topLeft, 3);
    g.drawFittedText ("The oscillator becomes the kick: it plays the whole thing itself, cycle by cycle, click "
                      "included, exactly. Edit it like any other kick. The click layer starts empty, to draw into.",
                      x0 + 290, y0 + 130, 242, 80, juce::Justification::topLeft, 6);
}

void PelloryEditor::ImportPanel::resized()
{
    const int x0 = (getWidth() - 560) / 2;
    const int y0 = (getHeight() - 300) / 2;

    // Two columns of 242 pixels, from 28 to 270 and from 290 to 532, leave a margin of 28 on both
    // sides and a gap of 20 between them.
    sampleButton.setBounds (x0 + 28, y0 + 72, 242, 40);
    synthButton.setBounds (x0 + 290, y0 + 72, 242, 40);
    crossoverLabel.setBounds (x0 + 28, y0 + 130, 100, 18);
    crossoverValue.setBounds (x0 + 190, y0 + 130, 80, 18);
    crossover.setBounds (x0 + 28, y0 + 148, 242, 24);
    samplerToggle.setBounds (x0 + 28, y0 + 182, 242, 24);
    // Centred on the card: 232 plus half of 96 is 280, half of 560.
    cancelButton.setBounds (x0 + 232, y0 + 265, 96, 26);
}

//==============================================================================
PelloryEditor::DrawNotice::DrawNotice()
{
    message.setText ("You're still in DRAW.\nClick DRAW again when you're done drawing.", juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centred);
    message.setFont (Theme::sans (13.0f, juce::Font::plain));
    message.setColour (juce::Label::textColourId, Theme::text);

    // A face of their own, so OK, CANCEL and RESET read as buttons on the card.
    for (auto* button : { &okButton, &cancelButton })
        button->setColour (juce::TextButton::buttonColourId, Theme::outline);

    addAndMakeVisible (message);
    addAndMakeVisible (dontShow);
    addAndMakeVisible (okButton);
    // Added hidden. resized leaves room for this button only while it is visible, so an owner that
    // wants it has to show it before the card is laid out.
    addChildComponent (cancelButton);

    setVisible (false);
}

PelloryEditor::DrawNotice::~DrawNotice() = default;

void PelloryEditor::DrawNotice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Theme::panel);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (Theme::accentBorder);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
}

void PelloryEditor::DrawNotice::resized()
{
    // The lower limits keep c and d, the space inside the margins, from going negative on a tiny
    // card. At 300 by 120, c is 268 and d is 96.
    const int a = juce::jmax (getWidth(), 32);
    const int b = juce::jmax (getHeight(), 24);
    int c = a - 32;
    const int d = b - 24;

    message.setBounds (16, 12, c, juce::jmin (d, 44));

    // The button row gets what the message leaves, up to 26. At a height of 120 that is 26 and y
    // is 82; at 80 just 12 pixels remain and y is 56, right below the message.
    const int r = juce::jmin (d - juce::jmin (d, 44), 26);
    const int y = b - r - 12;
    const int k = juce::jmin (c, 64);
    okButton.setBounds (a - k - 16, y, k, r);
    c -= k;

    // c is the width still free to the left. At a width of 300 OK starts at 220 and leaves 204;
    // the gap of 6 and a cancel button of 72 reduce that to 126, which puts cancel at 142 to 214.
    if (cancelButton.isVisible())
    {
        c -= juce::jmin (c, 6);
        const int m = juce::jmin (c, 72);
        c -= m;
        cancelButton.setBounds (c + 16, y, m, r);
    }

    // A gap of 8 is kept before the next button, so 126 left gives a width of 118. Below 9 the
    // toggle gets no width instead of a negative one.
    dontShow.setBounds (16, y, c < 9 ? 0 : c - 8, r);
}

//==============================================================================
void PelloryEditor::startImport()
{
    if (envelopeEditor.drawMode)
    {
        refuseWhileDrawing();
        return;
    }

    // Kept in a member because launchAsync returns at once and the chooser has to outlive this
    // call.
    importChooser = std::make_unique<juce::FileChooser> ("Import kick sample", juce::File(),
                                                         "*.wav;*.aif;*.aiff;*.flac", true);
    // The SafePointer turns null when the editor is deleted, so a result that arrives after the
    // window is closed is dropped.
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safe = juce::Component::SafePointer<PelloryEditor> (this)] (const juce::FileChooser& chooser)
                                {
                                    if (safe != nullptr)
                                        safe->applyImportChoice (chooser.getResult());
                                });
}

void PelloryEditor::applyImportChoice (const juce::File& chosen)
{
    // A cancelled dialog gives an empty file and ends here, leaving the kick and the pending state
    // as they were.
    if (chosen != juce::File() && chosen.existsAsFile())
        openImportPanel (chosen);
}

void PelloryEditor::openImportPanel (const juce::File& file)
{
    pendingImportFile = file;
    reanalysePending = false;

    // The panel opens at the current importSplit, not at a position left over from a cancelled
    // import.
    importPanel.setCrossover (processor.parameters.getRawParameterValue ("importSplit")->load());
    importPanel.samplerToggle.setToggleState (false, juce::dontSendNotification);
    importPanel.show ("IMPORT", file.getFileName(), false);
}

void PelloryEditor::applyImportPanel (int choice)
{
    jassert (choice == 0 || choice == 1);

    importPanel.setVisible (false);

    // Synthesis is 1 whatever the sampler toggle says; for a sample the toggle decides between 2
    // when on and 0 when off.
    const int processorChoice = choice == 1 ? 1 : (importPanel.samplerToggle.getToggleState() ? 2 : 0);

    // The import reads its crossover from importSplit; a failure puts the old value back, so the
    // next update does not split the loaded kick again at a crossover nobody imported with.
    const float previousSplit = processor.parameters.getRawParameterValue ("importSplit")->load();
    // Written for all three choices, before the processor call that reads it.
    processor.setParam ("importSplit", (float) importPanel.crossover.getValue());

    // A stroke in progress belongs to the kick that is about to be replaced, so it is dropped
    // first.
    resetDrawTool();

    const auto message = reanalysePending ? processor.reanalyseWithChoice (processorChoice)
                                          : processor.importWithChoice (pendingImportFile, processorChoice);

    // An empty message means success; anything else is the reason for the failure.
    if (message.isNotEmpty())
    {
        processor.setParam ("importSplit", previousSplit);
        showToast ("IMPORT FAILED: " + message.toUpperCase());
    }

    // The refresh below runs after a failure too, since the parameter and the draw tool have been
    // touched by then.
    envelopeEditor.refreshFromProcessor();
    for (auto* knob : knobs)
        knob->updateValueText();
    updateModeLayout (true);
    resized();
    selectTab (EnvelopeEditor::Target::pitch);
}

PelloryEditor::KickMode PelloryEditor::kickMode() const
{
    // Each importChoice other than 1 counts as a sample kick. The second value tells whether there
    // is a source sample that could be analysed again.
    return { processor.stateCache.importChoice.load() == 1, processor.sourceSample.load() != nullptr };
}

void PelloryEditor::resetDrawTool()
{
    envelopeEditor.drawTool = EnvelopeEditor::DrawTool::complex;
    // strokeTool is reset along with drawTool, and the stroke is cleared, so no points remain from
    // another tool. Draw mode itself is left alone; doInit calls setDrawMode separately for that.
    envelopeEditor.strokeTool = EnvelopeEditor::DrawTool::complex;
    envelopeEditor.stroke.clear();
    envelopeEditor.repaint();
}

void PelloryEditor::toggleKickMode()
{
    const auto [synth, hasSource] = kickMode();

    // A sample kick with its source still held needs a choice from the user, so the panel opens
    // and the work is done later in applyImportPanel. A sample kick without a source is
    // synthesised from its render, and a synthesis kick becomes a sample from its render, both at
    // once.
    if (! synth && hasSource)
    {
        // A re-analysis works on the sample already held, so no file from an earlier import is
        // kept.
        pendingImportFile = juce::File();
        reanalysePending = true;
        importPanel.setCrossover (processor.parameters.getRawParameterValue ("importSplit")->load());
        importPanel.samplerToggle.setToggleState (false, juce::dontSendNotification);
        importPanel.show ("RE-ANALYSE", processor.parameters.state.getProperty ("sourceName").toString(), true);
        return;
    }

    // Draw mode ends before the conversion, as it is valid for a synthesis kick only and the
    // conversion may change the kind of kick.
    if (envelopeEditor.drawMode)
        setDrawMode (false);

    const auto message = synth ? processor.sampleFromRender() : processor.synthesizeFromRender();

    if (message.isNotEmpty())
        showToast (message.toUpperCase());

    envelopeEditor.refreshFromProcessor();
    updateModeLayout (true);
    resized();
}

void PelloryEditor::setDrawMode (bool on)
{
    // Asking for draw mode is a request: for a sample kick it ends in the same state as switching
    // it off, with the button unlit.
    const bool granted = on && kickMode().synth;

    // Entering draw mode anew lets showDrawNotice bring up its notice once more.
    if (granted)
        drawNoticeShown = false;

    drawNotice.setVisible (false);

    envelopeEditor.setDrawMode (granted);
    drawButton.setToggleState (granted, juce::dontSendNotification);

    if (granted)
    {
        setButtonColours (drawButton, Theme::accent, Theme::onAccent);

        const auto timeAt = [this] (float v) { return envelopeEditor.axisToTime (juce::jlimit (0.0f, 1.0f, v)); };
        const float lengthMs = processor.readParams().length;
        // viewStart and viewEnd are positions on the axis, so they are turned into fractions of
        // the length by axisToTime before they are scaled to milliseconds.
        const float spanMs = (timeAt (envelopeEditor.viewEnd) - timeAt (envelopeEditor.viewStart)) * lengthMs;
        const float limitMs = drawSpanLimitMs (envelopeEditor.drawTool);

        // With a 500 ms kick in full view the span is 500, above the 25 of the complex tool, so
        // viewEnd becomes 0.01 / 0.5 = 0.02. A view already within the limit is kept.
        if (limitMs > 0.0f && spanMs > limitMs)
        {
            const float seconds = juce::jmax (lengthMs * 0.001f, 0.01f);
            envelopeEditor.viewStart = 0.0f;
            envelopeEditor.viewEnd = juce::jlimit (0.0001f, 1.0f, 0.01f / seconds);
            // The view fields were written directly, so the wave path has to be rebuilt for the
            // new range.
            envelopeEditor.rebuildWavePath();
        }
    }
    else
    {
        setButtonColours (drawButton, Theme::panel, Theme::text);
    }

    repaint();
}

void PelloryEditor::showDrawNotice()
{
    // Shown at most once after draw mode is entered, and not when switched off by the user.
    // raiseDrawNotice skips both checks, so that a refused import is explained each time.
    if (drawNoticeShown || drawNoticeOff)
        return;

    raiseDrawNotice();
}

void PelloryEditor::raiseDrawNotice()
{
    drawNoticeShown = true;
    drawNotice.dontShow.setToggleState (false, juce::dontSendNotification);
    drawNotice.setVisible (true);
    // Brought to the front without taking the keyboard focus.
    drawNotice.toFront (false);
}

void PelloryEditor::refuseWhileDrawing()
{
    raiseDrawNotice();
    showToast ("FINISH DRAWING FIRST (CLICK DRAW)");
}

void PelloryEditor::dismissDrawNotice()
{
    if (drawNotice.dontShow.getToggleState())
    {
        drawNoticeOff = true;
        // Stored in the plugin's state, not in the editor settings, so the choice travels with
        // that state; buildPanels reads it back. The null undo manager keeps it out of the undo
        // history.
        processor.parameters.state.setProperty ("drawNoticeOff", 1, nullptr);
    }

    drawNotice.setVisible (false);
}
