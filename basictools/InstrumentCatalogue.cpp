#include "InstrumentCatalogue.h"

#include <algorithm>
#include <array>
#include <set>

namespace Halvorn
{

namespace
{

// The rows, indexed by product number. Row 0 stands for "no product"; row 25 is this product.
constexpr std::array<InstrumentCatalogue::Row, InstrumentCatalogue::kRowCount> kRows = { {
    { "", 0, "", 0, "", "" },                                                                     // 0
    { "Marcaro", 1, "marcaro", 1, " V", "marcaro-v" },                                            // 1
    { "Marcaro Eight", 2, "marcaroeight", 1, " V", "marcaro-eight-v" },                           // 2
    { "Tornara", 1, "tornara", 1, " V", "tornara-v" },                                            // 3
    { "Darvik", 1, "darvik", 1, " V", "darvik-v" },                                               // 4
    { "Darvik Twelve", 2, "darviktwelve", 1, " V", "darvik-twelve-v" },                           // 5
    { "Valbrae", 1, "valbrae", 1, " V", "valbrae-v" },                                            // 6
    { "Alrith", 1, "alrith", 1, " V", "alrith-v" },                                               // 7
    { "Selith", 1, "selith", 1, " V", "selith-v" },                                               // 8
    { "Nortarn", 1, "nortarn", 1, " V", "nortarn-v" },                                            // 9
    { "Nortarn", 2, "nortarn2", 1, " V", "nortarn-v" },                                           // 10
    { "Isbrae", 1, "isbrae", 1, " V", "isbrae-v" },                                               // 11
    { "Pelmore", 1, "pelmore", 1, " V", "pelmore-v" },                                            // 12
    { "Wenith", 1, "wenith", 2, " V", "wenith-v" },                                               // 13
    { "Gallune", 1, "gallune", 2, " V", "gallune-v" },                                            // 14
    { "Nordell", 1, "nordell", 2, " V", "nordell-v" },                                            // 15
    { "Orrith", 1, "orrith", 2, " V", "orrith-v" },                                               // 16
    { "Rosdell", 1, "rosdell", 2, " V", "rosdell-v" },                                            // 17
    { "Rosdell Plus", 2, "rosdellplus", 2, " V", "rosdell-plus-v" },                              // 18
    { "Lortarn", 1, "lortarn", 2, " V", "lortarn-v" },                                            // 19
    { "Isrith", 1, "isrith", 2, " V", "isrith-v" },                                               // 20
    { "Elcaro", 1, "elcaro", 2, " V", "elcaro-v" },                                               // 21
    { "Selmore", 1, "selmore", 2, " V", "selmore-v" },                                            // 22
    { "Kelven", 1, "kelven", 2, " V", "kelven-v" },                                               // 23
    { "Marrith", 1, "marrith", 2, " V", "marrith-v" },                                            // 24
    { "Fenmar", 1, "fenmar", 2, " V", "fenmar-v" },                                               // 25
    { "Tordane", 1, "tordane", 2, " V", "tordane-v" },                                            // 26
    { "Borcaro", 1, "borcaro", 2, " V", "borcaro-v" },                                            // 27
    { "Queltova", 1, "queltova", 2, " V", "queltova-v" },                                         // 28
    { "Jorvessa", 1, "jorvessa", 3, " V", "jorvessa-v" },                                         // 29
    { "Darlune", 1, "darlune", 3, " V", "darlune-v" },                                            // 30
    { "Galvik", 1, "galvik", 3, " V", "galvik-v" },                                               // 31
    { "Darmont", 1, "darmont", 3, " V", "darmont-v" },                                            // 32
    { "Pelquist", 1, "pelquist", 3, " V", "pelquist-v" },                                         // 33
    { "Selsund", 1, "selsund", 3, " V", "selsund-v" },                                            // 34
    { "Ulith", 1, "ulith", 3, " V", "ulith-v" },                                                  // 35
    { "Ulven", 1, "ulven", 3, " V", "ulven-v" },                                                  // 36
    { "Vallune", 1, "vallune", 3, " V", "vallune-v" },                                            // 37
    { "Galtova", 1, "galtova", 3, " V", "galtova-v" },                                            // 38
    { "Roslune", 1, "roslune", 3, " V", "roslune-v" },                                            // 39
    { "Orholm Tonewheel Organ", 1, "orholmtonewheelorgan", 3, " V", "orholm-tonewheel-organ-v" }, // 40
    { "Jorven", 1, "jorven", 4, " V", "jorven-v" },                                               // 41
    { "Ulvessa", 1, "ulvessa", 4, " V", "ulvessa-v" },                                            // 42
    { "Isven", 1, "isven", 4, " V", "isven-v" },                                                  // 43
    { "Yarbrae", 1, "yarbrae", 4, " V", "yarbrae-v" },                                            // 44
    { "Peltova Ensemble", 1, "peltovaensemble", 4, " V", "peltova-ensemble-v" },                  // 45
    { "Peltova Ensemble", 2, "peltovaensemble2", 4, " V", "peltova-ensemble-v2" },                // 46
    { "Nordrin", 1, "nordrin", 4, " V", "nordrin-v" },                                            // 47
    { "Elbrae", 1, "elbrae", 4, " V", "elbrae-v" },                                               // 48
    { "Eldane Beat Designer", 1, "eldanebeatdesigner", 5, " V", "eldane-beat-designer-v" },       // 49
    { "Yardell", 1, "yardell", 5, " V", "yardell-v" },                                            // 50
    { "Eldrin", 1, "eldrin", 5, " V", "eldrin-v" },                                               // 51
    { "Jorith", 1, "jorith", 5, " V", "jorith-v" },                                               // 52
    { "Yartova", 1, "yartova", 5, " V", "yartova-v" },                                            // 53
    { "Istarn", 1, "istarn", 5, " V", "istarn-v" },                                               // 54
    { "Norwick", 1, "norwick", 5, " V", "norwick-v" },                                            // 55
    { "Ismore", 1, "ismore", 5, " V", "ismore-v" },                                               // 56
    { "Yartarn", 1, "yartarn", 6, " V", "yartarn-v" },                                            // 57
    { "Rosnara Sample Deck", 1, "rosnarasampledeck", 6, " V", "rosnara-sample-deck-v" },          // 58
    { "Ulcaro", 1, "ulcaro", 6, " V", "ulcaro-v" },                                               // 59
    { "Keldrin", 1, "keldrin", 6, " V", "keldrin-v" },                                            // 60
    { "Pelnara", 1, "pelnara", 6, " V", "pelnara-v" },                                            // 61
    { "Rostova", 1, "rostova", 6, " V", "rostova-v" },                                            // 62
    { "Allune", 1, "allune", 7, " V", "allune-v" },                                               // 63
    { "Lorsund", 1, "lorsund", 7, " V", "lorsund-v" },                                            // 64
    { "Albrae", 1, "albrae", 7, " V", "albrae-v" },                                               // 65
    { "Selwick", 1, "selwick", 7, " V", "selwick-v" },                                            // 66
    { "Galquist", 1, "galquist", 7, " V", "galquist-v" },                                         // 67
    { "Caltova", 1, "caltova", 7, " V", "caltova-v" },                                            // 68
    { "Darwick", 1, "darwick", 7, " V", "darwick-v" },                                            // 69
    { "Pelholm Bass Engine", 1, "pelholmbassengine", 7, " V", "pelholm-bass-engine-v" },          // 70
    { "Darholm", 1, "darholm", 8, " V", "darholm-v" },                                            // 71
    { "Dartova", 1, "dartova", 8, " V", "dartova-v" },                                            // 72
    { "Selvessa", 1, "selvessa", 8, " V", "selvessa-v" },                                         // 73
    { "Calwick Wave Table", 1, "calwickwavetable", 8, " V", "calwick-wave-table-v" },             // 74
    { "Marvik", 1, "marvik", 8, " V", "marvik-v" },                                               // 75
    { "Darith", 1, "darith", 8, " V", "darith-v" },                                               // 76
    { "Lortova Chorus", 1, "lortovachorus", 9, "", "lortova-chorus" },                            // 77
    { "Lortova Chorus", 2, "lortovachorus2", 9, " ", "lortova-chorus-2" },                        // 78
    { "Queldane Phaser", 1, "queldanephaser", 9, "", "queldane-phaser" },                         // 79
    { "Jormore Delay", 1, "jormoredelay", 9, "", "jormore-delay" },                               // 80
    { "Jormore Delay", 2, "jormoredelay2", 9, " ", "jormore-delay-2" },                           // 81
    { "Pelvessa Reverb", 1, "pelvessareverb", 9, "", "pelvessa-reverb" },                         // 82
    { "Orquist Flanger", 1, "orquistflanger", 9, "", "orquist-flanger" },                         // 83
    { "Tormont Compressor", 1, "tormontcompressor", 9, "", "tormont-compressor" },                // 84
    { "Borrith Filter", 1, "borrithfilter", 9, "", "borrith-filter" },                            // 85
    { "Torbrae Overdrive", 1, "torbraeoverdrive", 9, "", "torbrae-overdrive" },                   // 86
    { "Uldell Tape Echo", 1, "uldelltapeecho", 9, "", "uldell-tape-echo" },                       // 87
    { "Marsund Spring", 1, "marsundspring", 9, "", "marsund-spring" },                            // 88
    { "Wenven Equaliser", 1, "wenvenequaliser", 9, "", "wenven-equaliser" },                      // 89
    { "Valmore Ensemble FX", 1, "valmoreensemblefx", 9, "", "valmore-ensemble-fx" },              // 90
    { "Ismont Crusher", 1, "ismontcrusher", 9, "", "ismont-crusher" },                            // 91
    { "Wenwick Plate", 1, "wenwickplate", 9, "", "wenwick-plate" },                               // 92
    { "Darvik Preamp", 1, "darvikpreamp", 9, "", "darvik-preamp" },                               // 93
    { "Selith Stereo Delay", 1, "selithstereodelay", 9, "", "selith-stereo-delay" },              // 94
    { "Gallune Shimmer", 1, "galluneshimmer", 9, "", "gallune-shimmer" },                         // 95
    { "Kelven Vocoder", 1, "kelvenvocoder", 9, "", "kelven-vocoder" },                            // 96
    { "Norwick Limiter", 1, "norwicklimiter", 9, "", "norwick-limiter" },                         // 97
    { "Ulvessa Rotary", 1, "ulvessarotary", 9, "", "ulvessa-rotary" },                            // 98
    { "Studio Collection", 1, "studiocollection", 10, "", "studio-collection" },                  // 99
    { "Keys Collection", 1, "keyscollection", 10, "", "keys-collection" },                        // 100
    { "Effects Collection", 1, "effectscollection", 10, "", "effects-collection" },               // 101
    { "Sound Librarian", 1, "soundlibrarian", 0, "", "sound-librarian" },                         // 102
    { "Controller Editor", 1, "controllereditor", 0, "", "controller-editor" },                   // 103
    { "Preset Converter", 1, "presetconverter", 0, "", "preset-converter" },                      // 104
} };

// Rows that never show their edition number: their later editions carry a name of their own.
constexpr std::array<uint32_t, 13> kRowsWithoutEdition = { 2, 5, 18, 55, 70, 74, 90, 99, 100, 101, 102, 103, 104 };

} // namespace

const InstrumentCatalogue::Row* InstrumentCatalogue::GetRow(uint32_t index)
{
    return index < kRowCount ? &kRows[index] : nullptr;
}

bool InstrumentCatalogue::HidesEdition(uint32_t index)
{
    return std::find(kRowsWithoutEdition.begin(), kRowsWithoutEdition.end(), index) != kRowsWithoutEdition.end();
}

const std::map<uint32_t, std::string>& InstrumentCatalogue::GetShortNames()
{
    // Abbreviations of the long product names, for narrow displays.
    static const std::map<uint32_t, std::string> shortNames = {
        { 40, "Orholm TO" },   { 45, "Peltova Ens" }, { 46, "Peltova Ens 2" }, { 49, "Eldane BD" },
        { 58, "Rosnara SD" },  { 70, "Pelholm BE" },  { 74, "Calwick WT" },    { 87, "Uldell TE" },
        { 90, "Valmore EFX" }, { 94, "Selith SD" },
    };
    return shortNames;
}

const std::map<uint32_t, InstrumentCatalogue::Variants>& InstrumentCatalogue::GetVariants()
{
    static const std::map<uint32_t, Variants> variants = {
        { 1, { "Model", { "Marcaro Classic", "Marcaro Studio" }, true } },
        { 3, { "Voice Mode", { "Poly", "Unison" }, false } },
        { 4, { "Engine", { "Darvik A", "Darvik B", "Darvik C" }, true } },
        { 9, { "Model", { "Nortarn Four", "Nortarn Six" }, true } },
        { 13, { "Algorithm Set", { "Classic", "Extended" }, false } },
        { 17, { "Model", { "Rosdell One", "Rosdell Two" }, true } },
        { 23, { "Engine", {}, true } },
        { 29, { "Instrument", { "Jorvessa Tines", "Jorvessa Reeds" }, true } },
        { 31, { "Cabinet", { "Open", "Closed" }, false } },
        { 33, { "Instrument", { "Pelquist Clavier", "Pelquist Harp", "Pelquist Celeste" }, true } },
        { 36, { "Model", { "Ulven Combo", "Ulven Cathedral" }, true } },
        { 40, { "Drawbar Set", { "Upper", "Lower", "Pedal" }, false } },
        { 41, { "Section", { "Jorven Strings", "Jorven Brass" }, true } },
        { 44, { "Model", { "Yarbrae Solo", "Yarbrae Duo" }, true } },
        { 49, { "Kit", { "Eldane Kit A", "Eldane Kit B" }, true } },
        { 52, { "Machine", { "Jorith 8", "Jorith 9" }, true } },
        { 57, { "Bit Depth", { "8 bit", "12 bit" }, false } },
        { 60, { "Model", { "Keldrin Mk1", "Keldrin Mk2", "Keldrin Mk3" }, true } },
        { 63, { "Filter", { "Ladder", "Diode" }, false } },
        { 66, { "Model", { "Selwick Lead", "Selwick Bass" }, true } },
        { 71, { "Table Set", { "Darholm Factory", "Darholm User" }, true } },
        { 75, { "Engine", { "Marvik Spectral", "Marvik Additive" }, false } },
        { 85, { "Mode", { "Borrith Low Pass", "Borrith Band Pass", "Borrith High Pass" }, true } },
        { 88, { "Tank", { "Short", "Long" }, false } },
    };
    return variants;
}

std::string InstrumentCatalogue::GetName(uint32_t index, bool withEdition)
{
    if (index == 0 || index >= kRowCount)
        return {};
    const Row& row = kRows[index];
    std::string name = std::string(row.mStem) + row.mSuffix;
    if (withEdition && !HidesEdition(index) && row.mEdition >= 2)
        name += std::to_string(row.mEdition);
    return name;
}

std::string InstrumentCatalogue::GetStem(uint32_t index)
{
    return index < kRowCount ? std::string(kRows[index].mStem) : std::string();
}

uint32_t InstrumentCatalogue::GetIndexFromName(const std::string& name)
{
    for (uint32_t i = 0; i < kRowCount; ++i)
    {
        if (GetName(i, true) == name)
            return i;
    }
    return 0;
}

std::string InstrumentCatalogue::GetStemFromShortName(const std::string& text)
{
    for (const auto& [index, shortName] : GetShortNames())
    {
        if (shortName == text)
            return GetStem(index);
    }
    return text;
}

std::vector<std::string> InstrumentCatalogue::GetEffectIndices()
{
    std::vector<std::string> indices;
    indices.reserve(50);
    for (uint32_t i = 0; i < kRowCount; ++i)
    {
        if (kRows[i].mKind == kEffectKind)
            indices.push_back(std::to_string(i));
    }
    return indices;
}

namespace
{

std::set<int> ToRowSet(const std::vector<std::string>& rows)
{
    std::set<int> set;
    for (const std::string& text : rows)
        set.insert(std::stoi(text));
    return set;
}

/** The variants record of `row` when its variants are listed separately, else null. */
const InstrumentCatalogue::Variants* ExpandingVariants(int row)
{
    if (row < 0)
        return nullptr;
    const auto& variants = InstrumentCatalogue::GetVariants();
    const auto it = variants.find(static_cast<uint32_t>(row));
    return it != variants.end() && it->second.mListedSeparately ? &it->second : nullptr;
}

int32_t EntryCount(int row)
{
    const InstrumentCatalogue::Variants* variants = ExpandingVariants(row);
    return variants ? static_cast<int32_t>(variants->mNames.size()) : 1;
}

} // namespace

int32_t InstrumentCatalogue::CountEntries(const std::vector<std::string>& rows)
{
    int32_t count = 0;
    for (int row : ToRowSet(rows))
        count += EntryCount(row);
    return count;
}

InstrumentCatalogue::EntryLocation InstrumentCatalogue::LocateEntry(const std::vector<std::string>& rows,
                                                                    uint32_t index, int32_t variant)
{
    int32_t position = 0;
    for (int row : ToRowSet(rows))
    {
        if (row >= 0 && static_cast<uint32_t>(row) == index)
        {
            EntryLocation location { position, GetStem(index) };
            const Variants* variants = ExpandingVariants(row);
            if (variants && variant >= 0 && static_cast<size_t>(variant) < variants->mNames.size())
            {
                location.mName = variants->mNames[static_cast<size_t>(variant)];
                location.mPosition += variant;
            }
            return location;
        }
        position += EntryCount(row);
    }
    return {};
}

} // namespace Halvorn
