#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Halvorn::WrapperLib
{

/**
 * A small store of per-user settings kept in one XML file, "plugin.pref.xml": named float values and
 * named data blocks (the parameters flagged for the preferences file), and two maps of named values
 * for the user interface. The owner points it at its file (SetFolder), loads it and saves it; nothing
 * is saved automatically.
 *
 * File layout: a "rootnode" holding, in this order, `param` (name, value) for every float value,
 * `gui` (name, value) for every GUI value, `guiStr` (name, value) for every GUI string, `param`
 * (name, data) for every data block. Floats are written as "%f", blocks as standard Base64.
 *
 * The file never lies beside the installed bundle, which is read-only: for a folder inside the
 * bundle it lives in the product's data folder, in "tmp/" ($XDG_DATA_HOME/Halvorn/<product>/tmp/).
 *
 * Message thread only, no lock. The containers are public: the controller reaches into them.
 */
class Preferences
{
public:
    /** The preferences file's name. */
    static constexpr const char* kFileName = "plugin.pref.xml";

    Preferences() = default;
    virtual ~Preferences() = default;

    /**
     * Sets the file path from a resources folder: the file goes into "tmp" beside that folder
     * (parent folder + "/tmp/plugin.pref.xml") when that parent lies in the user's data folder
     * ($XDG_DATA_HOME), and into the product's data folder + "tmp/plugin.pref.xml" otherwise (the
     * bundle's folders are not ours to write). A folder name without "/" has no parent: the path
     * becomes empty and Load and Save fail with their messages.
     */
    void SetFolder(const std::string& folder);

    /**
     * Reads the file into the four containers (emptied first). False, with a log line, when the file
     * is missing, is not XML with a "rootnode", or an element lacks a required attribute (what was
     * read before stays). A data block that is not valid Base64 is logged and skipped.
     */
    bool Load();

    /**
     * Writes the four containers to the file, through a temporary file in the same folder that is
     * renamed over it, so that a failed save leaves the previous file whole. Creates the folder when
     * missing. False, with a log line, on failure.
     */
    bool Save();

    /** Sets the value of the first float entry named `name`, or appends one. */
    void SetParam(const std::string& name, float value);

    /** Replaces the bytes of the first data entry named `name`, or appends one. */
    void SetDataParam(const std::string& name, const uint8_t* bytes, size_t count);

    /** True and the value when the GUI values hold `name`; false otherwise (`out` untouched). */
    bool GetGuiValue(const std::string& name, float& out) const;

    /** True and the text when the GUI strings hold `name`; false otherwise (`out` untouched). */
    bool GetGuiString(const std::string& name, std::string& out) const;

    /** The file path (empty until SetFolder). */
    const std::string& GetFilePath() const { return mFilePath; }

    /** Float preferences in insertion order; a name may occur twice after a load. */
    std::vector<std::pair<std::string, float>> mParamValues;
    /** Data preferences in insertion order. */
    std::vector<std::pair<std::string, std::vector<uint8_t>>> mDataValues;
    /** GUI values by name. */
    std::map<std::string, float> mGuiValues;
    /** GUI strings by name. */
    std::map<std::string, std::string> mGuiStrings;

private:
    void Clear();
    bool ReadDocument(const std::string& text);
    bool WriteDocument();

    std::string mFilePath;
};

} // namespace Halvorn::WrapperLib
