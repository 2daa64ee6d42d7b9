#include "Params/ParamAttributeTable.h"

#include <unordered_map>

namespace Halvorn::WrapperLib
{

namespace ParamAttr
{
const std::array<std::string_view, kCount> kNames = {
    "name",
    "display_name",
    "short_display_name",
    "group_name",
    "parent_group_name",
    "text_desc",
    "processor_instance",
    "processor_paramname",
    "unit",
    "resetable",
    "resetvalnorm",
    "defaultvalnorm",
    "defaultvalnormeval",
    "defaultvalmapped",
    "default_item",
    "midiassignable",
    "midiprefixname",
    "mappable",
    "mapping_param",
    "nb_mapping",
    "mapped_slot",
    "map_assignable",
    "is_mapping_param",
    "is_mapping_amount_param",
    "is_mapping_amount_env_param",
    "is_mapping_basevalue_param",
    "is_mapping_totalvalue_param",
    "is_mapping_minvalue_param",
    "is_mapping_maxvalue_param",
    "mappable_param",
    "mapping_index",
    "is_macro_name_param",
    "ignoreonload",
    "resetonload",
    "notsetmodified",
    "sendatendloading",
    "singleid",
    "enginelistener",
    "can-lose-message-from-processor",
    "stream",
    "optimizesave",
    "optimizeload",
    "optimizesaveload",
    "hide-on-mono",
    "datasize",
    "variablesize",
    "datainitval",
    "datainittype",
    "vstnoflag",
    "bypass",
    "automatable",
    "midicc",
    "ismetervalue",
    "isprogramchange",
    "savedinstate",
    "savedinpreset",
    "savedinpreffile",
    "savedinpresetifuserchangemacro",
    "transmittedtoprocessor",
    "updatepresetchangefromengine",
    "historyignorefromUI",
    "historyignorefromprocessor",
    "is_file_indexer",
    "indexer_max_paths_count",
    "is_audio_sample_object",
    "default_sample_path",
    "is_audio_sample_path",
    "rpnscalefactor",
    "realtimemidi",
    "mapping",
    "mapping-min",
    "mapping-max",
    "mapping-precision",
    "mapping-precision-finetune",
    "mapping-flipped",
    "mapping-table",
    "param-transfer-target",
    "preprocessor",
    "shared_by_pre_and_processor",
    "send_to_prepro_during_transition",
    "trigger_transition",
};
static_assert(kCount == 81, "the param vocabulary has 81 names");
} // namespace ParamAttr

size_t ParamAttributeTable::Lookup(std::string_view name)
{
    // Built on first use; a function-local static is initialised once even when loaders race.
    static const std::unordered_map<std::string_view, size_t> kIndexes = []
    {
        std::unordered_map<std::string_view, size_t> indexes;
        indexes.reserve(ParamAttr::kCount);
        for (size_t i = 0; i < ParamAttr::kCount; ++i)
            indexes.emplace(ParamAttr::kNames[i], i);
        return indexes;
    }();
    const auto found = kIndexes.find(name);
    return found == kIndexes.end() ? ParamAttr::kCount : found->second;
}

ParamAttributeTable::ParamAttributeTable(const XmlNode& node)
{
    for (const XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        const size_t index = Lookup(std::string_view(attribute->name(), attribute->name_size()));
        if (index < ParamAttr::kCount)
            mAttributes[index] = attribute;
    }
}

std::string_view ParamAttributeTable::Text(ParamAttr::Index index) const
{
    const XmlAttribute* attribute = mAttributes[index];
    return attribute != nullptr ? std::string_view(attribute->value(), attribute->value_size()) : std::string_view();
}

} // namespace Halvorn::WrapperLib
