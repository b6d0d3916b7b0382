// The registry's packed form: the program carries exactly the registry its
// JSON document loads to, a pack reads back equal, and damaged bytes are
// refused without being misread.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "logic/registry/registry.hpp"
#include "logic/registry/registry_pack.hpp"
#include "support/command_output.hpp"

namespace valmoro::logic {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kRegistryDocument =
    std::filesystem::path(VALMORO_SOURCE_DIR) / "src/logic/data/registry.json";

Registry sourceRegistry() {
    std::string error;
    std::optional<Registry> registry = LoadRegistryFromJSON(readFile(kRegistryDocument), &error);
    if (!registry) ADD_FAILURE() << "registry.json does not load: " << error;
    return registry.value_or(Registry{});
}

// Every kind of field with values at its edges.
Registry edgeRegistry() {
    Registry registry;
    registry.RegistryVersion = "9.9.9";
    RegistryRule plain;
    plain.RuleID = "KSEF-BUS-001";
    RegistryRule full;
    full.RuleID = "KSEF-BUS-002";
    full.TitlePL = std::string("Zażółć\0gęślą", 13);
    full.SourceQuoteEN = std::string(70'000, 'q');
    full.Active = true;
    full.Disableable = true;
    full.KsefEnforced = false;
    full.SourcePagePL = std::numeric_limits<int64_t>::min();
    full.ProblemEN = "problem";
    full.PassageHash = "hash";
    LegalBasisStep step;
    step.TitlePL = "art. 106e";
    step.Page = -1;
    step.PageEN = std::numeric_limits<int64_t>::max();
    step.ArticleRef = "106e";
    full.LegalBasis = {step, LegalBasisStep{}};
    RegistryRule enforced = plain;
    enforced.RuleID = "KSEF-BUS-003";
    enforced.KsefEnforced = true;
    registry.Rules = {plain, full, enforced};
    return registry;
}

TEST(RegistryPack, EmbeddedRegistryIsTheOneItsDocumentLoadsTo) {
    const Registry expected = sourceRegistry();
    ASSERT_FALSE(expected.Rules.empty());
    std::string error;
    const std::optional<Registry> embedded = LoadEmbeddedRegistry(&error);
    ASSERT_TRUE(embedded) << error;
    EXPECT_TRUE(*embedded == expected);
}

TEST(RegistryPack, ReadsBackEqual) {
    for (const Registry& registry : {sourceRegistry(), edgeRegistry(), Registry{}}) {
        const std::optional<Registry> back = UnpackRegistry(PackRegistry(registry));
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == registry);
    }
    // The three states of KsefEnforced stay apart, and an empty text stays empty.
    const std::optional<Registry> back = UnpackRegistry(PackRegistry(edgeRegistry()));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->Rules[0].KsefEnforced.has_value());
    EXPECT_EQ(back->Rules[1].KsefEnforced, std::optional<bool>(false));
    EXPECT_EQ(back->Rules[2].KsefEnforced, std::optional<bool>(true));
    EXPECT_TRUE(back->Rules[0].ProblemPL.empty());
    EXPECT_EQ(back->Rules[1].TitlePL.size(), 13u);
}

TEST(RegistryPack, RefusesDamagedBytes) {
    const std::string packed = PackRegistry(edgeRegistry());
    // Cut short anywhere, or with a byte left over.
    for (std::size_t size = 0; size < packed.size(); size += (size < 4'000 ? 1 : 997)) {
        EXPECT_FALSE(UnpackRegistry(packed.substr(0, size))) << "cut at " << size;
    }
    EXPECT_FALSE(UnpackRegistry(packed + '\0'));
    // Another form.
    std::string other = packed;
    other[other.find('1')] = '2';
    EXPECT_FALSE(UnpackRegistry(other));

    // A flag byte no pack holds: the first rule's Active flag sits right after
    // its eighteen texts, all empty but the ID.
    Registry one;
    one.Rules.resize(1);
    one.Rules[0].RuleID = "R";
    const std::string small = PackRegistry(one);
    const std::size_t header = PackRegistry(Registry{}).size() - 4;  // up to the rules' count
    const std::size_t active = header + 4 + (4 + 1) + 17 * 4;
    std::string setFlag = small;
    setFlag[active] = '\1';
    const std::optional<Registry> set = UnpackRegistry(setFlag);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->Rules[0].Active);
    std::string badFlag = small;
    badFlag[active] = '\3';
    EXPECT_FALSE(UnpackRegistry(badFlag));
    // A count of rules far beyond the bytes left is refused before any room is made for them.
    std::string hugeCount = small;
    hugeCount.replace(header, 4, "\xff\xff\xff\x7f");
    EXPECT_FALSE(UnpackRegistry(hugeCount));
}

// The build step that makes the pack fails the build on a registry that does
// not load, with the registry's own error.
TEST(RegistryPack, BuildStepRefusesARegistryThatDoesNotLoad) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "valmoro-registry-pack-test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path broken = dir / "broken.json";
    std::ofstream(broken) << R"({"registry_version": "1.0.0", "rules": [{"rule_id": 7}]})";
    const std::filesystem::path out = dir / "registry.pack";
    std::filesystem::remove(out);

    const std::string tool = VALMORO_REGISTRY_PACK_TOOL;
    const std::string refused = valmoro::testing::CommandOutput(tool + " " + broken.string() + " " + out.string() +
                                                                " 2>&1; echo exit=$?");
    EXPECT_NE(refused.find("does not load: json: cannot unmarshal number 7 into field rules.rule_id"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("exit=1"), std::string::npos) << refused;
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string made = valmoro::testing::CommandOutput(tool + " " + kRegistryDocument.string() + " " +
                                                             out.string() + " 2>&1; echo exit=$?");
    EXPECT_EQ(made, "exit=0\n");
    const std::optional<Registry> packed = UnpackRegistry(readFile(out));
    ASSERT_TRUE(packed);
    EXPECT_TRUE(*packed == sourceRegistry());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace valmoro::logic
