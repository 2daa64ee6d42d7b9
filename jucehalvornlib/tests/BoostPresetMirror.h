#pragma once

// Test-only mirrors of the preset records for the serialization library, an independent reader
// and writer of the same text archives: what it reads from our archives checks our writer, what
// it writes in older class versions checks our reader.

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Halvorn::Testing::BoostMirror
{

/** A header in class version V. */
template <unsigned V>
struct Id
{
    std::string name;
    std::string packName;
    int32_t instrumentId = 0;
    std::string soundDesigner;
    std::string legacyType;
    std::vector<std::string> legacyCharacteristics;
    bool isFactory = false;
    bool isFavorite = false;
    std::string comment;
    uint64_t timeLastSave = 0;
    std::string instrumentVersion;
    uint8_t reservedByte1 = 0;
    uint8_t reservedByte2 = 0;
    uint8_t reservedByte3 = 0;
    int32_t mode = 0;
    int32_t instrumentVariation = -1;
    std::vector<int32_t> productIds;
    std::string reservedText;
    uint64_t sampleDuration = 0;
    std::map<std::string, std::string> metadata;
    std::vector<std::string> dropped;
    int32_t playlistPreset = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar& name;
        if (version >= 1)
            ar& packName& instrumentId;
        ar& soundDesigner& legacyType;
        if (version >= 1)
            ar& legacyCharacteristics;
        ar& isFactory;
        if (version >= 1)
            ar& isFavorite& comment& timeLastSave& instrumentVersion;
        if (version >= 2)
            ar& reservedByte1& reservedByte2& reservedByte3& mode;
        if (version >= 4)
            ar& instrumentVariation;
        if (version >= 5)
            ar& productIds& reservedText;
        if (version == 6)
            ar& sampleDuration;
        if (version >= 7)
            ar& metadata;
        if (version == 8 || version == 9)
            ar& dropped;
        if (version == 9)
            ar& playlistPreset;
    }
};

/** A whole preset in class version V (its headers in the same version). */
template <unsigned V>
struct Data
{
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    int32_t m = 0;
    bool unused = false;
    Id<V> id;
    std::vector<Id<V>> children;
    std::vector<std::vector<Id<V>>> grandChildren;
    std::map<std::string, float> parameters;
    std::map<std::string, std::string> dataParameters;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        if (version == 0)
            ar& a& b& c& m& unused;
        ar& id& children;
        if (version >= 3)
            ar& grandChildren;
        ar& parameters& dataParameters;
    }
};

struct FactoryModified
{
    bool isFavorite = false;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& isFavorite;
    }
};

struct File
{
    std::string path;
    std::string content;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar& path& content;
    }
};

} // namespace Halvorn::Testing::BoostMirror

namespace boost::serialization
{
template <unsigned V>
struct version<Halvorn::Testing::BoostMirror::Id<V>>
{
    typedef mpl::int_<V> type;
    typedef mpl::integral_c_tag tag;
    BOOST_STATIC_CONSTANT(int, value = V);
};

template <unsigned V>
struct version<Halvorn::Testing::BoostMirror::Data<V>>
{
    typedef mpl::int_<V> type;
    typedef mpl::integral_c_tag tag;
    BOOST_STATIC_CONSTANT(int, value = V);
};
} // namespace boost::serialization

BOOST_CLASS_VERSION(Halvorn::Testing::BoostMirror::FactoryModified, 7)
BOOST_CLASS_VERSION(Halvorn::Testing::BoostMirror::File, 1)
// The product ids are stored without a class preamble.
BOOST_CLASS_IMPLEMENTATION(std::vector<int32_t>, boost::serialization::object_serializable)
