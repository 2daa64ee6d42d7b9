#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * The instruments the preset browser works with, as the GUI XML's "database" element names them:
 * its "instruments" attribute (names separated by ","), or this instrument alone when the element
 * or the attribute is missing. Read once by the controller's initialize. Stateless; any thread.
 */
struct BrowserConfiguration
{
    /** Whether the GUI XML was read: it exists, parses and has a top-level "rootnode". */
    bool mGuiXmlRead = false;
    /** The catalogue names of the instruments, in attribute order. */
    std::vector<std::string> mInstrumentNames;
    /** Their catalogue indices, in the same order. */
    std::vector<uint32_t> mInstrumentIndices;

    /**
     * Reads the configuration from the GUI XML at `guiXmlPath` for the instrument of catalogue row
     * `thisInstrument`. A file that is missing or malformed, or has no "rootnode", gives
     * mGuiXmlRead false and empty lists (the caller logs it). Throws CException "Error: Unknown
     * instrument name '" + name + "' in gui xml. " for a listed name that is no catalogue row, and
     * "Error: Unknown default instrument name '" + name + "' for browser config. " when this
     * instrument's own name is none.
     */
    static BrowserConfiguration Read(const std::string& guiXmlPath, uint32_t thisInstrument);

    /** The catalogue row of an instrument name (row 0 never matches); 0 when unknown. */
    static uint32_t FindInstrumentIndex(const std::string& name);
};

} // namespace Halvorn::WrapperLib
