#include "Preset/PresetCategoryTables.h"

namespace Halvorn::JuceHalvornLib
{

namespace
{
using List = std::vector<std::string>;
using ListMap = std::map<std::string, List>;

// Genres shared word for word by both taxonomies are not factored out: the two lists differ in
// spelling ("Dub/Reggae" against "Dub / Reggae") and stored presets rely on each spelling.

PresetCategoryTaxonomy BuildInstrumentTaxonomy()
{
    PresetCategoryTaxonomy taxonomy;
    taxonomy.types = ListMap {
        { "Bass", { "Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass" } },
        { "Brass & Winds",
          { "Brass Acoustic", "Brass Hybrid", "Brass Synth", "Winds Acoustic", "Winds Hybrid", "Winds Synth" } },
        { "Keys",
          { "Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells",
            "Mallets" } },
        { "Lead",
          { "Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
            "Dirty Lead", "Synced Lead" } },
        { "Pad", { "Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad" } },
        { "Drums",
          { "Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion", "Creative Drums",
            "Drum Loop" } },
        { "Sound Effects",
          { "Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit", "Sweeps",
            "Drone" } },
        { "Sequence", { "Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence" } },
        { "Strings", { "Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar" } },
        { "Piano", { "Acoustic Grand", "Acoustic Upright", "Hybrid", "Percussive" } },
        { "Electric Piano", { "Clavinet", "Classic EP", "Creative EP", "Digital Piano" } },
        { "Organ", { "Combo Organ", "Synth Organ", "Tonewheel Organ", "Pipe Organ" } },
        { "Vocal", { "Real Choir", "Synth Choir", "Vocoder" } },
        { "Template", {} },
        { "Custom", {} },
    };
    taxonomy.groups = ListMap {
        { "Characteristics",
          { "Acoustic",    "Additive",  " Ad Libs",     "Amp",           "Analog",    "Arpeggiated", "Chord",  "Delay",
            "Digital",     "Distorted", "Dry",          "Ensemble",      "Evolving",  "Filtered",    "FM",     "Gated",
            "Glide",       "Glitch",    "Granular",     "Hoover",        "Hybrid",    "Layered",     "Leslie", "Long",
            "Multi/Split", "Natural",   "Noise",        "Phrases",       "Processed", "Random",      "Reese",  "Reverb",
            "Reversed",    "Rise",      "Sample-based", "Sequence/Loop", "Short",     "Slow Attack", "Solo",   "Stab",
            "Synced",      "Synth",     "Transient",    "Tribute",       "Vibrato",   "Wah" } },
        { "Styles", { "Acid", "Airy",  "Atmospheric", "Bizarre", "Bright",     "Classic", "Clean",  "Complex", "Dark",
                      "Deep", "Dirty", "Funky",       "Hard",    "Harsh",      "Huge",    "Mellow", "Melodic", "Punchy",
                      "Sad",  "Sharp", "Simple",      "Soft",    "Soundscape", "Thin",    "Warm" } },
        { "Genres",
          { "60s",         "70s",         "80s",        "90s",         "Ambient",      "Bass Music",  "Berlin",
            "Breakbeat",   "Chiptune",    "Cinematic",  "Classical",   "Disco",        "Detroit",     "Downtempo",
            "Drum & Bass", "Dub/Reggae",  "Dubstep",    "Electro",     "Experimental", "Footwork",    "Funk",
            "Fusion",      "Future Bass", "Game Audio", "Grime",       "Hard Techno",  "Heavy Metal", "Hip Hop/Trap",
            "House",       "IDM",         "Industrial", "Indie Dance", "Jazz/Blues",   "Jungle",      "Latin",
            "Lofi",        "Minimal",     "Modern",     "Pop",         "Psytrance",    "Reggaeton",   "Rock",
            "Soundtrack",  "Soul/R&B",    "Synthwave",  "Techno",      "Trance",       "Trip Hop",    "Tropical House",
            "UK Garage",   "World" } },
    };
    return taxonomy;
}

PresetCategoryTaxonomy BuildEffectTaxonomy()
{
    PresetCategoryTaxonomy taxonomy;
    taxonomy.types = ListMap {
        { "EQ",
          { "Classic EQ", "Dynamic EQ", "Graphical EQ", "Loudness Curve", "M/S EQ", "Resonant EQ", "Telephone FX",
            "Tilt", "Vocal Presence" } },
        { "Filter",
          { "Bandpass", "Comb Filter", "Envelope Filter", "Formant", "High pass", "Low pass", "Modulated Filter",
            "Multimode Filter", "Notch Filter", "Sequenced Filter", "Static Filter", "Wah FX" } },
        { "Dynamics",
          { "Clipper", "Compressor", "De-Esser", "Ducker", "Expander", "Gate", "Glue Comp", "Limiter", "Multiband Comp",
            "Levelling", "Transient Shaper", "Wobble" } },
        { "Reverb",
          { "Ambience Reverb", "Chamber", "Church Reverb", "Early Reflections", "FX Reverb", "Gated Reverb", "Hall",
            "IR Reverb", "Non Linear", "Plate", "Reverse Reverb", "Room", "Spring", "Studio Reverb" } },
        { "Delay",
          { "Analog Delay", "Creative Delay", "Digital Delay", "Doubler", "Looper", "M/S Delay", "Modulated Delay",
            "Multi-tap Delay", "Ping-Pong Delay", "Slap Delay", "Tape Delay" } },
        { "Modulation",
          { "Chorus", "Flanger", "Rotator", "Panner", "Phaser", "Ring Mod", "Sequenced Modulation", "Tremolo",
            "Vibrato", "Frequency Shifter" } },
        { "Distortion",
          { "Bass Amp", "Bitcrusher", "Cabinet & Speaker", "Feedback", "Fuzz", "Guitar Amp", "Multiband Distortion",
            "Overdrive", "Preamp", "Saturation", "Tube Distortion", "Waveshaper" } },
        { "Pitch",
          { "Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "MicroShift", "Pitch Correction",
            "Octaver", "Unison/Spread", "Vocoder", "Tape Stop" } },
        { "Utilities",
          { "Audio Repair", "Dithering", "Gain", "Metering", "Noise Reduction", "Signal Generator", "Tuner",
            "Modulator", "Phase Correction" } },
        { "FX Chain", { "Bus Processing", "Channel Strip", "Mastering", "Mixing", "Multi FX" } },
        { "Other",
          { "Enhancer", "Exciter", "Imaging", "Mechanical", "Phase Shifter", "Spectral FX", "Sub Bass", "Surround",
            "Tape", "Template", "Time Stretch", "Vinyl" } },
        { "Rhythmic", { "Gated Rhythm", "Stutter", "Beat Repeat", "Groove & Swing", "Sequenced" } },
        { "Transition", { "Sweeps", "Risers" } },
        { "Texture", { "Crackles", "Ambiance", "Slow Movement", "Reverse" } },
        { "Stereo", { "Enhancer", "Modulated Stereo" } },
        { "Experimental", { "Glitches", "Sci-Fi" } },
        { "Template", {} },
        { "Custom", {} },
    };
    taxonomy.groups = ListMap {
        { "Characteristics",
          { "Acoustic",      "Bass",         "Digital",      "Distorted",  "Drums",       "Envelope Follower",
            "Evolving",      "Feedback",     "Filtered",     "Gated",      "Guitar",      "Keys",
            "LFO",           "Long Release", "Mechanical",   "Mono",       "Noise",       "Orchestral",
            "Parallel",      "Piano",        "Plucks",       "Random",     "Resonant",    "Reverse",
            "Rhythmic",      "Rotating",     "Sequenced",    "Short Tail", "Side Chain",  "Solid State",
            "Sound Effects", "Synth",        "Tempo-Synced", "Threshold",  "Transformer", "Transient",
            "Triggered",     "Tube",         "Vocals" } },
        { "Styles",
          { "Airy",   "Atmospheric", "Bizarre",  "Bright", "Chaotic", "Dark",   "Dusty",    "Fast",     "Glitchy",
            "Harsh",  "Hissy",       "Hypnotic", "Loud",   "Lush",    "Mellow", "Metallic", "Piercing", "Pulsating",
            "Sci-Fi", "Shimmer",     "Slammed",  "Slow",   "Subtle",  "Thick",  "Thin",     "Warm",     "Wide" } },
        { "Genres", { "60s",
                      "70s",
                      "80s",
                      "90s",
                      "Ambient",
                      "Bass Music",
                      "Berlin",
                      "Breakbeat",
                      "Chiptune",
                      "Cinematic",
                      "Classical",
                      "Detroit",
                      "Disco",
                      "Downtempo",
                      "Drum & Bass",
                      "Dub / Reggae",
                      "Dubstep",
                      "Electro",
                      "Experimental",
                      "Footwork",
                      "Funk",
                      "Fusion",
                      "Future Bass",
                      "Game Audio",
                      "Grime",
                      "Hard Techno",
                      "Heavy Metal",
                      "Hip Hop / Trap",
                      "House",
                      "IDM",
                      "Indie Dance",
                      "Industrial",
                      "Jazz / Blues",
                      "Jungle",
                      "Lofi",
                      "Minimal",
                      "Modern",
                      "Neo-Classical",
                      "Pop",
                      "Psytrance",
                      "Reggaeton",
                      "Rock",
                      "Soul / R&B",
                      "Soundtrack",
                      "Synthwave",
                      "Techno",
                      "Trance",
                      "Trip Hop",
                      "Tropical House",
                      "UK Garage",
                      "World" } },
    };
    return taxonomy;
}
} // namespace

const PresetCategoryTaxonomy& PresetCategoryTables::GetInstrumentTaxonomy()
{
    static const PresetCategoryTaxonomy taxonomy = BuildInstrumentTaxonomy();
    return taxonomy;
}

const PresetCategoryTaxonomy& PresetCategoryTables::GetEffectTaxonomy()
{
    static const PresetCategoryTaxonomy taxonomy = BuildEffectTaxonomy();
    return taxonomy;
}

const std::map<std::string, CategoryTextMap>& PresetCategoryTables::GetLegacySubtypeMaps()
{
    static const std::map<std::string, CategoryTextMap> maps = {
        { "Bass",
          { { "Aggressive", "Hard Bass" },
            { "Dark", "Sub Bass" },
            { "Digital", "Digital Bass" },
            { "Hard", "Hard Bass" },
            { "Quiet", "Sub Bass" },
            { "Short", "Plucked Bass" } } },
        { "Lead",
          { { "Aggressive", "Hard Lead" },
            { "Ambient", "Soft Lead" },
            { "Dark", "Soft Lead" },
            { "Ensemble", "Poly Lead" },
            { "Funky", "Solo Lead" },
            { "Hard", "Hard Lead" },
            { "Quiet", "Soft Lead" },
            { "Short", "Plucked Lead" },
            { "Simple", "Solo Lead" },
            { "Soft", "Soft Lead" } } },
        { "Pad",
          { { "Acid", "Bright Pad" },
            { "Aggressive", "Bright Pad" },
            { "Ambient", "Ambient Pad" },
            { "Bizarre", "Evolving Pad" },
            { "Bright", "Bright Pad" },
            { "Complex", "Evolving Pad" },
            { "Dark", "Ambient Pad" },
            { "Digital", "Bright Pad" },
            { "Hard", "Bright Pad" },
            { "Long", "Ambient Pad" },
            { "Quiet", "Ambient Pad" },
            { "Simple", "Ambient Pad" },
            { "Soft", "Ambient Pad" },
            { "Soundtrack", "Evolving Pad" } } },
        { "SFX", { { "Ambient", "Ambient SFX" }, { "Noise", "Noise" }, { "Soundtrack", "Soundtrack" } } },
        { "Strings",
          { { "Ensemble", "String Ensemble" }, { "Long", "Bowed Strings" }, { "Short", "Plucked Strings" } } },
    };
    return maps;
}

const CategoryTextMap& PresetCategoryTables::GetTypeReplacements()
{
    static const CategoryTextMap replacements = {
        { "Percussive", "Drums" }, { "Percussion", "Drums" },  { "Brass", "Brass & Winds" },
        { "Synth Lead", "Lead" },  { "SFX", "Sound Effects" }, { "Guitar", "Keys" },
    };
    return replacements;
}

const std::map<std::string, CategoryTextMap>& PresetCategoryTables::GetFactorySubtypeReplacements()
{
    static const std::map<std::string, CategoryTextMap> replacements = {
        { "Brass & Winds",
          { { "Orchestral Brass", "Brass Acoustic" },
            { "Creative Brass", "Brass Hybrid" },
            { "Wind Ensemble", "Winds Hybrid" },
            { "Woodwind", "Winds Acoustic" },
            { "Synth Brass", "Brass Synth" } } },
        { "Piano",
          { { "Grand Piano", "Acoustic Grand" },
            { "Upright Piano", "Acoustic Upright" },
            { "Cinematic Piano", "Hybrid" },
            { "Creative Piano", "Hybrid" } } },
    };
    return replacements;
}

const CategoryTextMap& PresetCategoryTables::GetCharacteristicReplacements()
{
    static const CategoryTextMap replacements = {
        { "Soundscapes", "Soundscape" },
        { "Sequence", "Sequence/Loop" },
        { "Overdrive", "Distorted" },
        { "Pop/Rock", "Pop" },
        { "Hip Hop / Trap", "Hip Hop/Trap" },
        { "Aggressive", "" },
        { "Arpeggio", "" },
        { "Kick", "" },
        { "Synth Choir", "" },
        { "Woodwind", "" },
        { "Initial", "" },
        { "Long", "" },
        { "Phase", "" },
        { "Quiet", "" },
    };
    return replacements;
}

const std::map<int32_t, PresetCategoryTables::FixedCategory>& PresetCategoryTables::GetFixedInstrumentCategories()
{
    static const std::map<int32_t, FixedCategory> categories = {
        { 9, { "Electric Piano", "Classic EP" } }, { 17, { "Electric Piano", "Classic EP" } },
        { 11, { "Organ", "Combo Organ" } },        { 14, { "Organ", "Combo Organ" } },
        { 18, { "Organ", "Tonewheel Organ" } },    { 38, { "Organ", "Tonewheel Organ" } },
        { 23, { "Electric Piano", "Clavinet" } },
    };
    return categories;
}

const std::map<int32_t, PresetCategoryTables::FixedCategory>& PresetCategoryTables::GetFixedEffectCategories()
{
    static const std::map<int32_t, FixedCategory> categories = {
        { 24, { "Filter", "Sequenced Filter" } },
        { 31, { "Filter", "Sequenced Filter" } },
        { 32, { "Filter", "Sequenced Filter" } },
        { 29, { "EQ", "Classic EQ" } },
        { 30, { "EQ", "Classic EQ" } },
        { 33, { "EQ", "Classic EQ" } },
        { 40, { "Dynamics", "Compressor" } },
        { 41, { "Dynamics", "Compressor" } },
        { 42, { "Dynamics", "Compressor" } },
        { 43, { "Reverb", "Room" } },
        { 44, { "Delay", "Tape Delay" } },
        { 45, { "Delay", "Digital Delay" } },
        { 46, { "Delay", "Analog Delay" } },
        { 47, { "Reverb", "Spring" } },
        { 49, { "Reverb", "Plate" } },
        { 54, { "Modulation", "Chorus" } },
        { 61, { "Modulation", "Chorus" } },
        { 55, { "Modulation", "Flanger" } },
        { 56, { "Modulation", "Phaser" } },
    };
    return categories;
}

bool PresetCategoryTables::IsBrassAndWindsInstrument(int32_t instrumentId)
{
    switch (instrumentId)
    {
    case 22:
    case 26:
    case 35:
    case 53:
    case 69:
    case 71:
    case 77:
    case 78:
    case 82:
    case 84:
        return true;
    default:
        return instrumentId > 85;
    }
}

} // namespace Halvorn::JuceHalvornLib
