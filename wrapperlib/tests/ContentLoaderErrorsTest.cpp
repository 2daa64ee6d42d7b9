// Every rule of the processor description that refuses a file: one small description per rule and
// the exact message the load logs.

#include "DescriptionTestSupport.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::kMandatory;
using Testing::kProcessor;
using Testing::Sections;

struct BadDescription
{
    const char* mRule;
    std::string mText;
    std::string mMessage;
};

/** A `param` element in the `vst` section, another in `internal`. */
std::string Vst(const std::string& param)
{
    return Sections(param);
}
std::string Internal(const std::string& param)
{
    return Sections({}, param);
}
/** Content of the root placed before the sections. */
std::string Root(const std::string& content, const std::string& vst = {})
{
    return Sections(vst, {}, content);
}
std::string WithVersion(const std::string& version)
{
    return Sections({}, {}, {}, R"(version=")" + version + R"(")");
}

const std::vector<BadDescription>& BadDescriptions()
{
    static const std::vector<BadDescription> kCases = {
        // The file, its root and the processors.
        { "empty file", "", "Node (rootnode) required not defined " },
        { "no version", Sections({}, {}, {}, R"(corrib_params="1")"), "Attribute (version) required not defined" },
        { "version without dot", WithVersion("1"), "Version without . : 1" },
        { "version with one dot", WithVersion("1.2"), "Version without 2 . : 1.2" },
        { "major above 127", WithVersion("128.0.0"), "Version major should be inferior to 127" },
        { "minor above 127", WithVersion("1.128.0"), "Version minor should be inferior to 127" },
        { "bugfix above 127", WithVersion("1.2.128"), "Version bugfix should be inferior to 127" },
        { "root flag not a bool", Sections({}, {}, {}, R"(version="1.0.0" corrib_params="yes")"),
          "Invalid argument for attribute corrib_params in node corrib_params: required one of 0, false, 1, true "
          "instead of : yes" },
        { "processor without libname",
          R"(<rootnode version="1.0.0"><processor instance="Main" libpath="/x"/></rootnode>)",
          "Attribute (libname) required not defined" },
        { "is_main not a bool",
          R"(<rootnode version="1.0.0"><processor instance="Main" libname="a" libpath="/x" is_main="maybe"/></rootnode>)",
          "Invalid argument for attribute is_main in node Main: required one of 0, false, 1, true instead of : maybe" },
        { "two processors of one name", Root(kProcessor), "Duplicate processor name Main" },

        // Constants.
        { "constant name starting with a digit", Root(R"(<constants><double name="1a" value="1"/></constants>)"),
          "Constants can't begin with a '-' or a number: 1a" },
        { "constant name starting with a minus", Root(R"(<constants><string name="-a" value="1"/></constants>)"),
          "Constants can't begin with a '-' or a number: -a" },
        { "empty constant name", Root(R"(<constants><double name="" value="1"/></constants>)"),
          "Constants can't begin with a '-' or a number: " },
        { "constant without value", Root(R"(<constants><double name="a"/></constants>)"),
          "Attribute (value) required not defined" },
        { "reserved character in a double constant", Root(R"(<constants><double name="a+b" value="1"/></constants>)"),
          R"(Invalid arithmetic constant name "a+b": contains reserved characters ( ()*/\%+-<>=!&|))" },
        { "double constant defined twice",
          Root(R"(<constants><double name="A" value="1"/><double name="A" value="2"/></constants>)"),
          R"(Arithmetic constant "A" already exists !)" },
        { "ignore-if-exists other than 1",
          Root(
              R"(<constants><double name="A" value="1"/><double name="A" value="2" ignore-if-exists="true"/></constants>)"),
          R"(Arithmetic constant "A" already exists !)" },
        { "text constant inside a later one",
          Root(R"(<constants><string name="COL" value="1"/><string name="COLOR" value="2"/></constants>)"),
          "Conflict in constant names (one is a substring of the other): COLOR vs COL " },
        { "text constant around an earlier one",
          Root(R"(<constants><string name="COLOR" value="1"/><string name="COL" value="2"/></constants>)"),
          "Conflict in constant names (one is a substring of the other): COL vs COLOR " },
        { "text constant defined twice",
          Root(R"(<constants><string name="A" value="1"/><string name="A" value="2"/></constants>)"),
          "Conflict in constant names (one is a substring of the other): A vs A " },
        { "unsupported constant element", Root(R"(<constants><int name="a" value="1"/></constants>)"),
          "[Param XML] Couldn't parse constants node." },

        // Sections, blocks, conditions.
        { "no vst section", R"(<rootnode version="1.0.0">)" + kProcessor + "<internal/></rootnode>",
          "Node (vst) required not defined " },
        { "no internal section", R"(<rootnode version="1.0.0">)" + kProcessor + "<vst/></rootnode>",
          "Node (internal) required not defined " },
        { "two vst sections", Root("<vst/>"), "Only one vst node is allowed" },
        { "two internal sections", Root("<internal/>"), "Only one internal node is allowed" },
        { "unknown element in a section", Vst("<parameter/>"), "Node not enabled parameter under parent vst" },
        { "unknown element in a block", Vst(R"(<block name="B"><foo/></block>)"),
          "Node not enabled foo under parent block" },
        { "if without constant", Vst("<if/>"), "if: Attribute (constant) required not defined" },
        { "if of 2", Vst(R"(<if constant="2"><param name="P"/></if>)"), "<if>: constant must evaluate to 0 or 1." },
        { "block without name", Vst(R"(<block nbblock="2"/>)"), "Attribute (name) required not defined" },
        { "negative nbblock", Vst(R"(<block name="B" nbblock="1-2"/>)"), "Bad nbblock in block B: -1" },
        { "block underscore not a bool", Vst(R"(<block name="B" underscore="no"/>)"),
          "Invalid argument for attribute underscore in node block: required one of 0, false, 1, true instead of : "
          "no" },
        { "unknown name_list", Vst(R"(<block name="B" nbblock="2" name_list="L"/>)"),
          "can't find item_list L for block B" },
        { "name_list of another length",
          Root(R"(<item_list name="L"><item text="a"/><item text="b"/></item_list>)",
               R"(<block name="B" nbblock="3" name_list="L"/>)"),
          "item_list L has 2 values but block B expects 3" },
        { "huge nested blocks",
          Vst(R"(<block name="A" nbblock="2000"><block name="B" nbblock="2000"><param name="P"/></block></block>)"),
          "Too many parameters under vst: more than 1000000" },
        { "empty block name after IDX_",
          Vst(R"(<block name="Op" nbblock="2"><param name="P" display_name="IDX__x"/></block>)"),
          "Empty block name in 'IDX__x' for parameter Op1_P" },
        { "IDX_ of a block not in the name",
          Vst(R"(<block name="Op" nbblock="2"><param name="P" display_name="IDX_Env"/></block>)"),
          "Couldn't find idx in block Env for parameter Op1_P" },
        { "IDX_ of an unnumbered block followed by other names",
          Vst(R"(<block name="Op"><param name="P" display_name="IDX_Op"/></block>)"),
          "Couldn't find idx in block Op for parameter Op_P" },
        { "IDX_ of an unnumbered block ending the name",
          Vst(R"(<block name="Op"><param name="" display_name="IDX_Op"/></block>)"),
          "Bad block index for parameter Op: " },
        { "included file missing", Vst(R"(<xmlfile_parameters filename="missing.xml"/>)"),
          "xml file '{dir}/missing.xml' not found." },
        { "include without filename", Vst("<xmlfile_parameters/>"), "Attribute (filename) required not defined" },

        // One parameter: names, processor, routing.
        { "param without name", Vst("<param/>"), "Attribute (name) required not defined" },
        { "param name twice", Vst(R"(<param name="P"/><param name="P"/>)"), "P: duplicate parameter name." },
        { "unknown processor instance", Vst(R"(<param name="P" processor_instance="Nope"/>)"),
          "Processor name not defined Nope" },
        { "preprocessor without transmission", Vst(R"(<param name="P" transmittedtoprocessor="0" preprocessor="0"/>)"),
          R"(P: `preprocessor` param MUST have transmittedtoprocessor="1")" },
        { "shared without transmission",
          Vst(R"(<param name="P" transmittedtoprocessor="false" shared_by_pre_and_processor="1"/>)"),
          R"(P: `shared_by_pre_and_processor` param MUST have transmittedtoprocessor="1")" },
        { "shared and preprocessor", Vst(R"(<param name="P" preprocessor="1" shared_by_pre_and_processor="1"/>)"),
          R"(P: `shared_by_pre_and_processor="1"` and `processor="1"` are exclusive)" },
        { "transition sending without pre-processor", Vst(R"(<param name="P" send_to_prepro_during_transition="0"/>)"),
          R"(P: `send_to_prepro_during_transition="1"` requires to have `preprocessor="1"` or `shared_by_pre_and_processor="1"`)" },
        { "transition trigger without transmission",
          Vst(R"(<param name="P" transmittedtoprocessor="0" trigger_transition="1"/>)"),
          R"(P: `trigger_transition="1"` requires to be sent to processor or preprocessor)" },

        // Data parameters.
        { "data in vst", Vst(R"(<param name="P" datasize="4"/>)"), "Param Data not allowed in vst params P" },
        { "string data in vst", Vst(R"(<param name="P" datainittype="string" datainitval="x"/>)"),
          "Param Data not allowed in vst params P" },
        { "float data not a multiple of 4", Internal(R"(<param name="P" datasize="6" datainitval="0.5"/>)"),
          "P: When using datainitval, the datasize should be a multiple of 4" },
        { "too few bytes", Internal(R"(<param name="P" datasize="3" datainittype="bytes" datainitval="1,2"/>)"),
          "P: you need to provide as many values as there are bytes in the data. Expected `3` but found `2`" },
        { "byte above 255", Internal(R"(<param name="P" datasize="2" datainittype="byte" datainitval="256"/>)"),
          "P: byte datainitval must be between 0 and 255." },
        { "negative byte", Internal(R"(<param name="P" datasize="2" datainittype="byte" datainitval="-1"/>)"),
          "P: byte datainitval must be between 0 and 255." },
        { "bytes above 255", Internal(R"(<param name="P" datasize="3" datainittype="bytes" datainitval="1,300,2"/>)"),
          "P: bytes datainitval must be between 0 and 255." },
        { "unknown data type", Internal(R"(<param name="P" datasize="2" datainittype="word" datainitval="1"/>)"),
          "P: unknown value `word` for attribute `datainittype`" },
        { "variable size sent to the engine", Internal(R"(<param name="P" datasize="2" variablesize="1"/>)"),
          R"(P: variablesize param MUST have transmittedtoprocessor="0")" },
        { "data size above 16 MiB", Internal(R"(<param name="P" datasize="20000000"/>)"),
          "P: datasize 2e+07 out of range (0 to 16777216 bytes)" },
        { "negative data size", Internal(R"(<param name="P" datasize="0-1"/>)"),
          "P: datasize -1 out of range (0 to 16777216 bytes)" },

        // MIDI, mapping roles, defaults.
        { "MIDI-assignable internal parameter", Internal(R"(<param name="P" midiassignable="0"/>)"),
          "An internal parameter cannot be midiassignable : P" },
        { "mappable without mapping_param", Vst(R"(<param name="P" mappable="1"/>)"),
          "Attribute (mapping_param) required not defined" },
        { "mapping parameter without mappable_param", Vst(R"(<param name="P" is_mapping_param="0"/>)"),
          "Attribute (mappable_param) required not defined" },
        { "mapping parameter with a role",
          Internal(R"(<param name="P" is_mapping_param="1" mappable_param="X" is_mapping_amount_param="1"/>)"),
          "Param P can't have is_mapping_param and is_mapping_amount_param at the same time." },
        { "mapping role without index", Vst(R"(<param name="P" is_mapping_minvalue_param="0" mappable_param="X"/>)"),
          "Attribute (mapping_index) required not defined" },
        { "macro name on a float", Vst(R"(<param name="P" is_macro_name_param="0"/>)"),
          "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)" },
        { "macro name and mapping parameter",
          Internal(R"(<param name="P" is_mapping_param="1" mappable_param="X" is_macro_name_param="1"/>)"),
          "Param P can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same time." },
        { "two normalised defaults", Vst(R"(<param name="P" defaultvalnorm="0.1" defaultvalnormeval="0.2"/>)"),
          "Param P: can't have both defaultvalnorm and defaultvalnormeval." },
        { "normalised and mapped default", Vst(R"(<param name="P" defaultvalnormeval="0.1" defaultvalmapped="2"/>)"),
          "Param P: can't have both defaultvalnorm and defaultvalmapped." },

        // Host flags, storage flags.
        { "two host flags", Vst(R"(<param name="P" bypass="1" midicc="1"/>)"),
          "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive." },
        { "meter value counts as a host flag", Vst(R"(<param name="P" ismetervalue="1" automatable="1"/>)"),
          "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive." },
        { "host flag on an internal parameter", Internal(R"(<param name="P" automatable="1"/>)"),
          "Internal parameter P can't have vst flags." },
        { "vstnoflag other than 1", Vst(R"(<param name="P" vstnoflag="0"/>)"), "Useless parameters vstnoflag" },
        { "bypass other than 1", Vst(R"(<param name="P" bypass="true"/>)"), "Useless parameters bypass" },
        { "midicc of 0", Vst(R"(<param name="P" midicc="0"/>)"), "Useless parameters IsMidiCCHelper" },
        { "meter value of 0", Vst(R"(<param name="P" ismetervalue="0"/>)"), "Useless parameters metervalue" },
        { "automatable after a non-automatable one", Vst(R"(<param name="A" automatable="0"/><param name="B"/>)"),
          "Parameter B can't be automatable because the previous parameter  is non automatable." },
        { "storage flag not a bool", Vst(R"(<param name="P" savedinstate="2"/>)"),
          "Invalid argument for attribute savedinstate in node P: required one of 0, false, 1, true instead of : 2" },
        { "storage flag from a constant of 2",
          Root(R"(<constants><double name="two" value="1.6"/></constants>)",
               R"(<param name="P" realtimemidi="${two}"/>)"),
          "Invalid argument for attribute realtimemidi in node P: required one of 0, false, 1, true instead of : 2" },
        { "optimizesave with optimizesaveload", Vst(R"(<param name="P" optimizesaveload="1" optimizesave="1"/>)"),
          "P: Can't have optimizesave if optimizesaveload is present." },
        { "optimizeload with optimizesaveload", Vst(R"(<param name="P" optimizesaveload="1" optimizeload="0"/>)"),
          "P: Can't have optimizeload if optimizesaveload is present." },
        { "optimizesaveload of 0 with ignoreonload", Vst(R"(<param name="P" optimizesaveload="0" ignoreonload="1"/>)"),
          "P: Can't have optimizeload and ignoreonload on a parameter." },
        { "optimizeload with ignoreonload", Vst(R"(<param name="P" ignoreonload="true" optimizeload="1"/>)"),
          "P: Can't have optimizeload and ignoreonload on a parameter." },
        { "sample object sent to the engine", Vst(R"(<param name="P" is_audio_sample_object="1"/>)"),
          R"(P: audio sample object param MUST have processor_paramname="DONT_TRANSMIT_TO_ENGINE")" },
        { "default path on a sample path",
          Vst(R"(<param name="P" is_audio_sample_path="1" default_sample_path="a.wav"/>)"),
          "P: default_sample_path must be on the audio_sample_object, not on the audio_sample_path." },
        { "stream id not a number", Vst(R"(<param name="P" stream="x"/>)"), "stoi" },

        // Reserved names.
        { "reserved internal name declared", Internal(R"(<param name="GUI Visible"/>)"),
          "GUI Visible: duplicate parameter name." },
        { "reserved host-visible name declared", Vst(R"(<param name="Browse Preset"/>)"),
          "Browse Preset: duplicate parameter name." },

        // Item lists and mapping tables.
        { "item list name twice",
          Root(R"(<item_list name="L"><item text="a"/></item_list><item_list name="L"><item text="b"/></item_list>)"),
          "Duplicated Item List name L" },
        { "item without text", Root(R"(<item_list name="L"><item/></item_list>)"),
          "Attribute (text) required not defined" },
        { "item of 257 bytes",
          Root(R"(<item_list name="L"><item text=")" + std::string(257, 'x') + R"("/></item_list>)"),
          "Item too long " + std::string(257, 'x') },
        { "processor value of 1.5", Root(R"(<item_list name="L"><item text="a" processorvalue="1.5"/></item_list>)"),
          "Node item in L uses a non int discrete value, the items should be mapped to int values for the processor" },
        { "processor value a float cannot hold",
          Root(R"(<item_list name="L"><item text="a" processorvalue="16777217"/></item_list>)"),
          "Node item in L uses a non int discrete value, the items should be mapped to int values for the processor" },
        { "reference to an unknown list", Root(R"(<item_list name="L"><item_list name="X"/></item_list>)"),
          "Item List X not existing" },
        { "versioned list inside a list",
          Root(
              R"(<item_list name="A"><item text="a"/></item_list><item_list name="L"><item text="b"/><item_list name="A" version="1.0.0"/></item_list>)"),
          "L: can't have versionned item_list inside another item_list." },
        { "appending to explicit values",
          Root(
              R"(<item_list name="A"><item text="a"/></item_list><item_list name="L"><item text="b" processorvalue="3"/><item_list name="A"/></item_list>)"),
          "Can't use item_list with processor_value attributes when it's not the only node." },
        { "item without value in a transmitted parameter",
          Vst(R"(<param name="P"><item text="a" processorvalue="10"/><item text="b" processorvalue="20"/><item text="c"/></param>)"),
          "Attribute (processorvalue) required not defined" },
        { "mapping table name twice",
          Root(R"(<mapping-table name="T" values="0,1"/><mapping-table name="T" values="0,2"/>)"),
          "Custom mapping 'T' already defined" },
        { "mapping table not increasing", Root(R"(<mapping-table name="T" values="0, 1, 1"/>)"),
          "TablePotardMapping: table is not striclty increasing." },
        { "mapping table without values", Root(R"(<mapping-table name="T" values=""/>)"),
          "TablePotardMapping: empty table." },
        { "mapping table value not a number", Root(R"(<mapping-table name="T" values="0,x1"/>)"),
          "mapping-table 'T': Can't convert value to float: x1" },
        { "mapping table ending in a line end", Root(R"(<mapping-table name="T" values="0,1&#10;"/>)"),
          "mapping-table 'T': Can't convert value to float: \n" },

        // Value lists and mappings of a parameter.
        { "versioned lists and items",
          Root(R"(<item_list name="A"><item text="a"/></item_list>)",
               R"(<param name="P"><item text="x"/><item_list name="A" version="1.0.0"/></param>)"),
          "P: can't have versionned item_list and normal items in the same param." },
        { "versioned lists out of order",
          Root(
              R"(<item_list name="A"><item text="a"/></item_list>)",
              R"(<param name="P"><item_list name="A" version="1.10.0"/><item_list name="A" version="1.2.0"/></param>)"),
          "Versionned item lists must be ordered by version number" },
        { "default item beyond the list",
          Vst(R"(<param name="P" default_item="4"><item text="a"/><item text="b"/><item text="c"/><item text="d"/></param>)"),
          "P: default_item 4 invalid. Parameter has 4 discrete values." },
        { "to with nb", Vst(R"(<param name="P"><item from="0" to="3" nb="2"/></param>)"),
          "P: 'to' and 'nb' are mutually exclusive." },
        { "to with step", Vst(R"(<param name="P"><item from="0" to="3" step="2"/></param>)"),
          "P: 'to' and 'step' can't be used together. Use 'step' and 'nb' instead." },
        { "from alone", Vst(R"(<param name="P"><item from="0"/></param>)"), "P: 'from' requires 'to' or 'nb'." },
        { "too many generated items", Vst(R"(<param name="P"><item from="0" nb="200000"/></param>)"),
          "P: 'nb' must be between 0 and 100000, not 200000" },
        { "negative item count", Vst(R"(<param name="P"><item from="0" nb="0-3"/></param>)"),
          "P: 'nb' must be between 0 and 100000, not -3" },
        { "too long a from-to run", Vst(R"(<param name="P"><item from="0" to="100000"/></param>)"),
          "P: 'from' 0 'to' 100000 gives more than 100000 items" },
        { "mapping with a mapping table", Vst(R"(<param name="P" mapping="linear" mapping-table="T"/>)"),
          "mapping-table is not compatible with mapping, mapping-min, and mapping-max." },
        { "mapping-min without mapping-max", Vst(R"(<param name="P" mapping-min="0"/>)"),
          "P: Attribute (mapping-max) required not defined" },
        { "unknown mapping table", Vst(R"(<param name="P" mapping-table="T"/>)"), "mapping-table 'T' not found." },
        { "unknown mapping kind", Vst(R"(<param name="P" mapping="Nope"/>)"), "Potard Mapping not found Nope" },
        { "flipped not a bool",
          Vst(R"(<param name="P" mapping="linear" mapping-min="0" mapping-max="1" mapping-flipped="2"/>)"),
          "Invalid argument for attribute mapping-flipped in node param: required one of 0, false, 1, true instead of "
          ": 2" },
        { "mapping attributes and mapping child",
          Vst(R"(<param name="P" mapping="linear" mapping-min="0" mapping-max="1"><mapping version="1.0.0" mapping="linear" mapping-min="0" mapping-max="2"/></param>)"),
          "P: can't have <mapping> child node if the param already has mapping attributes" },
        { "mapping child without version",
          Vst(R"(<param name="P"><mapping mapping="linear" mapping-min="0" mapping-max="2"/></param>)"),
          "P: Attribute (version) required not defined" },
        { "mapping child without mapping", Vst(R"(<param name="P"><mapping version="1.0.0"/></param>)"),
          "P: missing mapping info in <mapping> child node." },
        { "mapping children out of order",
          Vst(R"(<param name="P"><mapping version="2.0.0" mapping-min="0" mapping-max="1"/><mapping version="1.9.9" mapping-min="0" mapping-max="2"/></param>)"),
          "Versionned mappings must be ordered by version number" },
    };
    return kCases;
}

class ContentLoaderErrorsTest : public testing::Test, public Testing::DescriptionLoadTest
{
};

TEST_F(ContentLoaderErrorsTest, EachBrokenRuleFailsTheLoadWithItsMessage)
{
    for (const BadDescription& bad : BadDescriptions())
    {
        SCOPED_TRACE(bad.mRule);
        ResetRegistries();
        const std::string path = WriteDescription(bad.mText);
        std::string expected = bad.mMessage;
        const size_t dir = expected.find("{dir}");
        if (dir != std::string::npos)
            expected.replace(dir, 5, std::filesystem::path(path).parent_path().string());
        EXPECT_EQ(Load(path), MultiThreadLoader::kFailed);
        EXPECT_EQ(ParseError(), expected);
    }
}

TEST_F(ContentLoaderErrorsTest, AnUnsupportedConstantIsLoggedWithItsName)
{
    EXPECT_EQ(LoadText(Root(R"(<constants><int name="Width" value="1"/></constants>)")), MultiThreadLoader::kFailed);
    const std::vector<std::string> errors = mLog.Messages("gui", "error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("[XML] Constants Node not supported in param xml: int title = Width"), std::string::npos);
}

TEST_F(ContentLoaderErrorsTest, AnEmptyPathFailsWithoutReading)
{
    ContentLoader loader(kInstrument, true);
    EXPECT_EQ(loader.ReadContent("host"), MultiThreadLoader::kFailed);
    EXPECT_EQ(mLog.Messages("description", "notice"),
              std::vector<std::string> { "[XML] File not initialized, unlock and exit." });
    // The instrument's (empty) store exists all the same.
    EXPECT_EQ(Descriptors().GetVstParamCount(), 0u);
}

} // namespace
} // namespace Halvorn::WrapperLib
