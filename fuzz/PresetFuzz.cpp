// A preset file: read the way the preset library reads one, then loaded.
#include "fuzz/FuzzSupport.h"
#include "processor/PresetLibrary.h"
#include "processor/StateRestore.h"

// The run writes the input as a preset under the scratch folder and reads it back by name, so the
// read path works on a real file.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = FuzzSupport::scratchFolder().getChildFile ("presets");
    folder.createDirectory();
    folder.getChildFile ("Input.qvpreset").replaceWithData (data, size);

    // The last folder is not created here, so the bytes just written are the only preset to find.
    const auto xml = PresetLibrary::readPreset ("Input", folder, folder.getChildFile ("missing"));

    if (xml != nullptr && StateRestore::isStateRoot (*xml))
    {
        auto& p = FuzzSupport::processor();
        p.applyStateXml (*xml);
        FuzzSupport::requireSoundPublication (p);
        FuzzSupport::requireFinitePreview (p);
    }

    return 0;
}
