// The FA(3) schema set of one run: the four schema texts, where they came from,
// the ruleset identifier that reports carry and the main schema's SHA-256.
#pragma once

#include <string>
#include <string_view>

namespace valmoro::schema {

// The identifier of the FA(3) schema rules this program validates against; it
// names the ruleset, not the files, so a replacement schema folder keeps it.
inline constexpr std::string_view kRulesetID = "FA3_XSD_2026-01-25_v1.0.0";
// The target namespace of the FA(3) schema: that of every invoice element.
inline constexpr std::string_view kFA3Namespace = "http://crd.gov.pl/wzor/2025/06/25/13775/";

// The file names of the set, as published; a schema folder holds exactly these
// names plus the checksum list.
inline constexpr std::string_view kMainSchemaFile = "schemat.xsd";
inline constexpr std::string_view kTypesSchemaFile = "StrukturyDanych_v10-0E.xsd";
inline constexpr std::string_view kElementaryTypesSchemaFile = "ElementarneTypyDanych_v10-0E.xsd";
inline constexpr std::string_view kCountryCodesSchemaFile = "KodyKrajow_v10-0E.xsd";
inline constexpr std::string_view kChecksumFile = "CHECKSUM.sha256";

// Where a loaded set came from; the numbers are part of the reports' vocabulary.
enum class SchemaSource : int {
    Embedded = 0,
    UserFolder = 1,
    Environment = 2,  // the folder named by KSEF_SCHEMA_PATH
    Option = 3,       // the folder given with --schema
};

struct LoadedSchemas {
    std::string MainSchema;
    std::string TypesSchema;
    std::string ElementaryTypesSchema;
    std::string CountryCodesSchema;
    std::string RulesetID{kRulesetID};
    std::string MainSHA256;  // of MainSchema, 64 lower-case hex digits
    SchemaSource Source = SchemaSource::Embedded;
};

}  // namespace valmoro::schema
