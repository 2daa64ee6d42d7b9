#pragma once

#include <functional>
#include <string>

namespace Halvorn::WrapperLib
{

class ActionsNodeBuilder;
struct SlotData;

/**
 * Finds, reads and builds the parameter-actions file of a processor slot: slot 0 uses the actions
 * file named by the bundle's XML file list, slots 1 and 2 the resource named after their instrument
 * (instrument name + "_actions.xml"), after their previous actions have been destroyed.
 *
 * The file's "rootnode" is required. Its "syntax_version" (default 1, at most 2147483647) goes into
 * the build context, 2 and above switching string constants to the "${name}" syntax. The root's
 * constants are read, then the builder creates the actions; included files are resolved against the
 * folder of the file. Any failure is logged in the category "description" ("[XML] Error on parse
 * file " + the quoted path [+ " : " + message]) and passed on; actions made before it stay.
 *
 * Message thread (or the thread that rebuilds the slot); one build at a time.
 */
class ParamActionsLoader
{
public:
    /** Where the actions files are. */
    struct Files
    {
        /** Slot 0's actions file; empty when the file list names none (then slot 0 gets no actions). */
        std::string mSlot0File;
        /**
         * Finds a resource by file name: its full path, or empty when there is none. When not set,
         * the bundle's resource locator is asked.
         */
        std::function<std::string(const std::string& fileName)> mFindResource;
        /** The bundle's resources folder, handed to the factories through the build context. */
        std::string mResourcesFolder;
    };

    /** The builder must outlive the loader. */
    ParamActionsLoader(ActionsNodeBuilder& builder, Files files);

    /** Replaces the file locations (slot 0's file is known only once the file list is read). */
    void SetFiles(Files files) { mFiles = std::move(files); }
    const Files& GetFiles() const { return mFiles; }

    /**
     * Builds the actions of `slot` (its slot number and instrument index tell which file and which
     * parameters). Nothing happens without a file. Throws what reading or building throws, after
     * logging it.
     */
    void CreateAndAddAllParamActions(SlotData& slot, const std::string& instrumentName);

    /** The path between double quotes, with '"' and '&' inside it preceded by '&'. */
    static std::string QuotePath(const std::string& path);

    /** The path up to its last '/' ("/" for a file at the root; empty without a '/'). */
    static std::string FolderOf(const std::string& path);

private:
    std::string FindActionsFile(SlotData& slot, const std::string& instrumentName) const;
    void BuildFile(SlotData& slot, const std::string& path);

    ActionsNodeBuilder& mBuilder;
    Files mFiles;
};

} // namespace Halvorn::WrapperLib
